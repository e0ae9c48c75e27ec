#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/tavrel_app.h"
#include "base/secure_memory.h"

int main(int argc, char** argv) {
  tavrel::DisableCoreDumps();  // a core file would hold the unlock password in the clear
  tavrel::SetApplicationIdentity();
  tavrel::AnswerInformationOptions(argc, argv);
  int rc = 0;
  {
    tavrel::CTavrelApp app(argc, argv);
    rc = app.Run();
  }
  // Workers are not waited for: end at once, without running static destructors under them.
  std::fflush(nullptr);
  std::quick_exit(rc);
}
