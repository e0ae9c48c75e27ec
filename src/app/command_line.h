#pragma once

class QCommandLineParser;

namespace tavrel {

// Name, version and organisation domain of the application, set before its object exists so
// that --version can be answered without one.
void SetApplicationIdentity();

// The options the window program understands: --help and --version.
void DescribeOptions(QCommandLineParser& parser);

// Answers --help and --version on standard output and ends the process, without a display or a
// window; returns when the command line asks for neither.
void AnswerInformationOptions(int argc, char** argv);

}  // namespace tavrel
