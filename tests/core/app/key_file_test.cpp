/*
 * Checks the key file that protects the stored unlock password, and the folder it lives in, by way
 * of SaveSettings and LoadSettings. The fixture's helpers read the results from the disk: a key
 * counts as good when it is a regular file of 32 bytes, owned by the user, with mode 0600. One
 * table of rows changes the key between a save and a load, another puts the folder in some state
 * before the first save. Both then check what the caller is told and what is left on the disk.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "app/settings.h"
#include "base/ini_file.h"
#include "base/paths.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// The id just has to differ from the user running the test; giving a file to it takes root, so
// those rows are skipped otherwise.
constexpr uid_t kOtherUser = 4242;
constexpr const char* kBefore = "mine-before";
constexpr const char* kAfter = "mine-after";

class KeyFileTest : public test::TempHome {
 protected:
  fs::path KeyFolder() const { return ConfigHome() / "tavrel"; }
  fs::path KeyPath() const { return KeyFolder() / "secret.key"; }
  std::string StoredPassword() const { return ProfileReadString(SettingsPath(), "CommnParam", "DevRegSec", "", 999); }

  // lstat looks at the entry itself, so a symlink in the key's place fails the regular-file check
  // even if its target is in order.
  static struct stat LStat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
  }

  void ExpectPrivateKeyOfTheUser() const {
    const struct stat info = LStat(KeyPath());
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    // The mask 07777 also covers the set-id and sticky bits, which a comparison of the nine access
    // bits would miss.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 32);
  }

  static void SavePassword(const char* password) {
    AppSettings s;
    s.unlockPassword = password;
    ASSERT_TRUE(SaveSettings(s));
  }

  // What a later save and load give, whatever state the key was left in.
  void ExpectSaveAndLoadWork() const {
    SavePassword(kAfter);
    ExpectPrivateKeyOfTheUser();
    AppSettings back;
    EXPECT_FALSE(LoadSettings(back).passwordUnreadable);
    EXPECT_EQ(back.unlockPassword, kAfter);
  }

  // The key folder's leftovers: only the key itself, no temporary file.
  std::vector<std::string> KeyFolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(KeyFolder())) names.push_back(entry.path().filename());
    return names;
  }
};

enum class Tamper { kTooLong, kTooShort, kSymlinkToACopy, kFifo, kAnotherOwner, kReadableByOthers, kMissing };

struct KeyRow {
  const char* name;
  Tamper tamper;
  bool stillReadable;  // the stored password survives (under a fresh key)
};

class KeyFileStateTest : public KeyFileTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(KeyFileStateTest, BadKeysAreReplacedAndAnExposedKeyIsRenewedWithoutLoss) {
  const KeyRow& row = GetParam();
  if (row.tamper == Tamper::kAnotherOwner && ::geteuid() != 0) {
    GTEST_SKIP() << "only root can give the key file to another user";
  }
  SavePassword(kBefore);
  const std::string oldKey = ReadBytes(KeyPath());
  const std::string oldStored = StoredPassword();
  ASSERT_EQ(oldKey.size(), 32u);
  const fs::path elsewhere = ConfigHome() / "elsewhere.key";

  // Each change but the last two leaves the right key within reach, so only a refusal makes the
  // password unreadable.
  switch (row.tamper) {
    case Tamper::kTooLong:
      // The first 32 bytes are still the right key, so a reader that ignored the extra byte would
      // open the password and fail the row.
      WriteBytes(KeyPath(), oldKey + "x");
      break;
    case Tamper::kTooShort:
      WriteBytes(KeyPath(), oldKey.substr(0, 31));
      break;
    case Tamper::kSymlinkToACopy:
      WriteBytes(elsewhere, oldKey);
      // The copy gets mode 0600 so that the symlink itself is the reason for a refusal, not the
      // access bits of its target.
      fs::permissions(elsewhere, fs::perms::owner_read | fs::perms::owner_write);
      fs::remove(KeyPath());
      fs::create_symlink(elsewhere, KeyPath());
      break;
    case Tamper::kFifo:
      fs::remove(KeyPath());
      // Opening a FIFO for reading normally blocks until a writer comes, so a plain open of the
      // key would hang here.
      ASSERT_EQ(::mkfifo(KeyPath().c_str(), 0600), 0);
      break;
    case Tamper::kAnotherOwner:
      // Root can read the file whatever its mode, so the refusal has to come from comparing
      // owners.
      ASSERT_EQ(::chown(KeyPath().c_str(), kOtherUser, kOtherUser), 0);
      break;
    case Tamper::kReadableByOthers:
      fs::permissions(KeyPath(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
      break;
    case Tamper::kMissing:
      fs::remove(KeyPath());
      break;
  }

  AppSettings loaded;
  // When the key is refused or missing, the caller is told so and gets the default password in
  // place of the stored one.
  EXPECT_EQ(LoadSettings(loaded).passwordUnreadable, !row.stillReadable);
  EXPECT_EQ(loaded.unlockPassword, row.stillReadable ? std::string(kBefore) : DefaultUnlockPassword());
  if (row.stillReadable) {
    // Re-keyed by the load itself: a fresh private key, and the password stored again under it.
    ExpectPrivateKeyOfTheUser();
    EXPECT_NE(ReadBytes(KeyPath()), oldKey);
    EXPECT_NE(StoredPassword(), oldStored);
    AppSettings again;
    EXPECT_FALSE(LoadSettings(again).passwordUnreadable);
    EXPECT_EQ(again.unlockPassword, kBefore);
  }

  ExpectSaveAndLoadWork();
  EXPECT_NE(ReadBytes(KeyPath()), oldKey);
  EXPECT_EQ(KeyFolderEntries(), std::vector<std::string>{"secret.key"});
  if (row.tamper == Tamper::kSymlinkToACopy) {
    EXPECT_EQ(ReadBytes(elsewhere), oldKey) << "the symlink's target is never written";
    EXPECT_EQ(LStat(elsewhere).st_mode & 07777, 0600u);
  }
}

const KeyRow kKeyRows[] = {
    {"TooLong", Tamper::kTooLong, false},
    {"TooShort", Tamper::kTooShort, false},
    {"SymlinkToACopyOfTheKey", Tamper::kSymlinkToACopy, false},
    {"FifoInItsPlace", Tamper::kFifo, false},
    {"AnotherOwner", Tamper::kAnotherOwner, false},
    {"ReadableByOthers", Tamper::kReadableByOthers, true},
    {"Missing", Tamper::kMissing, false},
};

// The row's name becomes part of the test's name, where googletest accepts letters, digits and
// underscores, so the rows use no spaces.
INSTANTIATE_TEST_SUITE_P(Rows, KeyFileStateTest, ::testing::ValuesIn(kKeyRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Lets a test make every file write past `bytes` fail, as a full disk would, for root as well.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Going past the limit raises SIGXFSZ, which ends the process by default; ignored, the write
    // fails with an error that the code can handle.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit alone: the hard limit cannot be raised again without privilege, and
    // the destructor must be able to restore the old value.
    const rlimit limit{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(KeyFileTest, AnExposedKeyStaysWhileThePasswordCannotBeStoredAgain) {
  SavePassword(kBefore);
  fs::permissions(KeyPath(), fs::perms::others_read, fs::perm_options::add);
  const std::string oldKey = ReadBytes(KeyPath());
  const std::string oldSettings = ReadBytes(SettingsPath());
  {
    // A fresh key (32 bytes) can be written, the settings file (far longer) cannot.
    const FileSizeLimit limit(48);
    AppSettings loaded;
    EXPECT_FALSE(LoadSettings(loaded).passwordUnreadable);
    EXPECT_EQ(loaded.unlockPassword, kBefore);
  }
  // Neither file may change: a new key beside settings still stored under the old one would make
  // the password unreadable.
  EXPECT_EQ(ReadBytes(SettingsPath()), oldSettings);
  EXPECT_EQ(ReadBytes(KeyPath()), oldKey) << "the old key still opens the stored password";
  EXPECT_EQ(KeyFolderEntries(), std::vector<std::string>{"secret.key"});

  // With the limit gone, the next load completes the renewal that failed before.
  AppSettings later;
  EXPECT_FALSE(LoadSettings(later).passwordUnreadable);
  EXPECT_EQ(later.unlockPassword, kBefore);
  ExpectPrivateKeyOfTheUser();
}

enum class FolderState { kMissing, kOpenToOthers, kSymlinkToOwnFolder, kNotAFolder, kAnotherOwner };

struct FolderRow {
  const char* name;
  FolderState state;
  bool saved;
};

class KeyFolderTest : public KeyFileTest, public ::testing::WithParamInterface<FolderRow> {};

TEST_P(KeyFolderTest, KeyGoesOnlyIntoAPrivateFolderOfTheUser) {
  const FolderRow& row = GetParam();
  if (row.state == FolderState::kAnotherOwner && ::geteuid() != 0) {
    GTEST_SKIP() << "only root can give the folder to another user";
  }
  const fs::path target = ConfigHome().parent_path() / "dotfiles";
  switch (row.state) {
    case FolderState::kMissing:
      fs::remove_all(ConfigHome());  // the configuration base is missing too
      break;
    case FolderState::kOpenToOthers:
      fs::create_directories(KeyFolder());
      // Mode 0777, which a successful save must narrow to 0700 instead of refusing the folder.
      fs::permissions(KeyFolder(), fs::perms::all);
      break;
    case FolderState::kSymlinkToOwnFolder:
      fs::create_directories(target);
      fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
      fs::create_directory_symlink(target, KeyFolder());
      break;
    case FolderState::kNotAFolder:
      WriteBytes(KeyFolder(), "not a folder");
      break;
    case FolderState::kAnotherOwner:
      fs::create_directories(KeyFolder());
      // Open to all, so the folder could be written to and the refusal rests on its owner.
      fs::permissions(KeyFolder(), fs::perms::all);
      ASSERT_EQ(::chown(KeyFolder().c_str(), kOtherUser, kOtherUser), 0);
      break;
  }

  AppSettings s;
  s.unlockPassword = kAfter;
  EXPECT_EQ(SaveSettings(s), row.saved);
  if (row.saved) {
    ExpectPrivateKeyOfTheUser();
    // LStat does not follow links, so for the symlink row the mode is read from the target, which
    // started at 0755.
    const struct stat folder = LStat(row.state == FolderState::kSymlinkToOwnFolder ? target : KeyFolder());
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    AppSettings back;
    LoadSettings(back);
    EXPECT_EQ(back.unlockPassword, kAfter);
  } else {
    EXPECT_EQ(StoredPassword(), "") << "nothing is stored in place of a password that could not be protected";
    // Also false when a plain file takes the folder's place, since a path below a file does not
    // exist.
    EXPECT_FALSE(fs::exists(KeyPath()));
    if (row.state == FolderState::kNotAFolder) {
      EXPECT_EQ(ReadBytes(KeyFolder()), "not a folder");
    }
  }
}

const FolderRow kFolderRows[] = {
    {"Missing", FolderState::kMissing, true},
    {"OpenToOthers", FolderState::kOpenToOthers, true},
    {"SymlinkToOwnFolder", FolderState::kSymlinkToOwnFolder, true},
    {"NotAFolder", FolderState::kNotAFolder, false},
    {"AnotherOwner", FolderState::kAnotherOwner, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, KeyFolderTest, ::testing::ValuesIn(kFolderRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrel
