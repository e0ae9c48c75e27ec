#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include "app/version.h"
#include "tavrel_version.h"

namespace tavrel {

void SetApplicationIdentity() {
  QCoreApplication::setApplicationName(QStringLiteral("tavrel"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(ProgramVersion()));
  QCoreApplication::setOrganizationDomain(QStringLiteral(TAVREL_ORGANIZATION_DOMAIN));
}

void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Configuration tool for KX serial device servers: finds them on the local networks, reads and\n"
                     "writes their parameters, unlocks them, changes their password and updates their firmware.\n"
                     "For scripts and many devices at once, see tavrel-cli."));
  // Qt's own options are single-dash words (-platform, -reverse): read as letters they would
  // spell -v or -h.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addHelpOption();
  parser.addVersionOption();
}

void AnswerInformationOptions(int argc, char** argv) {
  QStringList words;
  for (int i = 0; i < argc; ++i) words.push_back(QString::fromLocal8Bit(argv[i]));
  QCommandLineParser parser;
  DescribeOptions(parser);
  // Options unknown here may still be Qt's; the application object judges them later.
  parser.parse(words);
  const bool version = parser.isSet(QStringLiteral("version"));
  const bool help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
  if (!version && !help) return;
  // A core application needs no display, yet gives the help text its "Usage: tavrel" line.
  char name[] = "tavrel";
  char* nameOnly[] = {name, nullptr};
  int count = 1;
  QCoreApplication app(count, nameOnly);
  if (help) parser.showHelp(0);
  parser.showVersion();
}

}  // namespace tavrel
