// Writes the built-in language files (cn.ini, en.ini) into each folder named on the command
// line, so the build tree and the installed share folder carry them before the first start.
#include <filesystem>
#include <iostream>

#include "base/ini_file.h"
#include "lang/builtin_language.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tavrel-langfiles FOLDER...\n";
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path folder = argv[i];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (tavrel::BuiltinLanguage language : {tavrel::BuiltinLanguage::Chinese, tavrel::BuiltinLanguage::English}) {
      const std::filesystem::path file = folder / tavrel::BuiltinLanguageFileName(language);
      if (!tavrel::ReplaceFileContents(file, tavrel::BuiltinLanguageFileBytes(language))) {
        std::cerr << "tavrel-langfiles: cannot write " << file.string() << "\n";
        status = 1;
      }
    }
  }
  return status;
}
