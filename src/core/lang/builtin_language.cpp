/*
 * Supplies the texts of the two built-in languages, as tables, as a complete language file and as
 * a parsed index. The Chinese texts added by the program are held here; the English ones and the
 * listed texts come from functions declared in the header. BuiltinLanguageFileBytes joins the
 * listed text and the added texts of a language into the bytes of an ini file, and
 * BuiltinLanguageIndex parses those same bytes. A lookup in the built-in language therefore sees
 * the same content as a file written from it.
 */
#include "lang/builtin_language.h"

#include <array>

#include "base/code_page.h"
#include "base/ini_file.h"

namespace tavrel {
namespace {

// Each entry becomes one "key=text" line after the listed text, so a text must not hold a real
// line break. The doubled backslash puts a backslash and an n into the file instead. Entries land
// in whatever section the listed text ends with. The placeholders of a key must keep their kind
// and order in both languages, because the caller passes one list of values:
// IDS_FLEET_FILE_REFUSED takes a file, a count and a detail in either. In IDS_LOG_FILE_FILTER the
// bars separate labels from patterns, so only the labels may be translated.
constexpr std::array kOwnTexts{
    OwnText{"IDS_STORED_PWD_UNREADABLE", "保存的解锁密码无法读取（可能属于其他用户或密钥已丢失），已改用默认密码"},
    OwnText{"IDS_PARAM_FILE_REFUSED", "参数文件中有%d个参数缺失或不在有效范围内，未向设备写入任何参数："},
    OwnText{"IDS_PARAM_FILE_ASK_IMPORT", "参数文件中有%d个参数缺失或不在有效范围内：\\n%s\\n仍要导入该文件吗？"},
    OwnText{"IDS_EXIT_WHILE_WRITING", "正在向设备写入配置或更新固件，现在退出会使设备处于未完成的状态。仍要退出吗？"},
    OwnText{"IDS_FIRMFILE_TOO_SHORT", "固件文件太小，不是有效的固件包"},
    OwnText{"IDS_FIRMFILE_KEY_ERR", "固件包校验失败：包密钥不符或文件已损坏"},
    OwnText{"IDS_FIRMFILE_KEY_SETTING_ERR", "设置文件中的固件包密钥（Firmware/PackageKey）不是48位十六进制数"},
    OwnText{"IDS_SETTINGS_NOT_SAVED",
            "设置未能保存：设置文件夹不可写，或无法生成保护解锁密码的密钥。新的设置仅在本次运行期间有效"},
    OwnText{"IDS_FIRM_PROGRESS_START", "已发送 %d/%d 个数据包"},
    OwnText{"IDS_FIRM_PROGRESS", "已发送 %d/%d 个数据包，剩余约 %s"},
    OwnText{"IDS_VCOM_NO_PORTS", "该设备没有串口，无法生成虚拟串口配置文件"},
    OwnText{"IDS_VCOM_FIRST_PORTS", "该设备有%d个串口，虚拟串口配置文件只包含前%d个串口"},
    OwnText{"IDS_VCOM_DEV_BUSY", "设备正在读写参数，请稍后再生成虚拟串口配置文件"},
    OwnText{"IDS_WAIT_DEVICE", "正在等待设备应答，请稍候……"},
    OwnText{"IDS_REASON_FMT", "%s（%s）"},
    OwnText{"IDS_DEV_STATUS", "设备状态 %d"},
    OwnText{"IDS_DEV_PREFIX_REFUSED", "设备名称“%s”不带本系列的前缀"},
    OwnText{"IDS_FLOW_STOPPED", "已按要求在当前命令完成后停止"},
    OwnText{"IDS_FLEET_SUCCEEDED", "成功"},
    OwnText{"IDS_FLEET_FAILED", "失败：%s"},
    OwnText{"IDS_FLEET_STOPPED", "已按要求停止"},
    OwnText{"IDS_FLEET_NOT_STARTED", "未开始：已按要求停止"},
    OwnText{"IDS_FLEET_BUSY", "设备正忙，已跳过"},
    OwnText{"IDS_FLEET_COL_ADDRESS", "地址"},
    OwnText{"IDS_FLEET_COL_OUTCOME", "结果"},
    OwnText{"IDS_FLEET_COL_PACKETS", "已确认数据包"},
    OwnText{"IDS_FLEET_COL_TIME", "用时"},
    OwnText{"IDS_FLEET_COL_FILE", "文件"},
    OwnText{"IDS_FLEET_SUMMARY", "共%d台设备：%d台成功，%d台失败"},
    OwnText{"IDS_FLEET_RESTORE_SUMMARY", "共%d台设备：%d台已恢复，%d台失败，%d台没有参数文件未写入"},
    OwnText{"IDS_FLEET_NO_DEVICES", "没有找到设备"},
    OwnText{"IDS_FLEET_CHECK_PROBLEMS", "设备%s当前的参数有%d个不能通过参数文件检查：%s"},
    OwnText{"IDS_FLEET_NO_FILE", "目录中没有该设备（MAC %s）的参数文件，未写入"},
    OwnText{"IDS_FLEET_FILE_REFUSED", "参数文件%s有%d个参数缺失或不在有效范围内，未写入：%s"},
    OwnText{"IDS_FLEET_CANNOT_WRITE_FILE", "无法写入文件%s"},
    OwnText{"IDS_FLEET_ASK_FIRMWARE", "将为选中的%d台设备更新固件，是否继续？"},
    OwnText{"IDS_FLEET_ASK_RESTART", "将重启选中的%d台设备，是否继续？"},
    OwnText{"IDS_FLEET_PROGRESS", "已完成 %d/%d 台设备"},
    OwnText{"IDS_FLEET_FIRM_PROGRESS", "已完成 %d/%d 台设备，已发送 %d/%d 个数据包"},
    OwnText{"IDS_FLEET_LOG_LINE", "%s：%s"},
    OwnText{"IDS_FLEET_WINDOW_SUMMARY", "共%d台设备：%d台成功，%d台失败，%d台正忙已跳过"},
    OwnText{"IDS_FLEET_SECONDS", "%s 秒"},
    OwnText{"IDS_ACC_FLEET_OUTCOMES", "各设备的结果"},
    OwnText{"IDS_EXPORT_FILE_KEPT", "文件“%s”过大或无法读取，不是参数文件；未导出，文件保持原样"},
    OwnText{"IDD100_Title", "关于 Tavrel"},
    OwnText{"IDD100_1", "确定"},
    OwnText{"IDS_ABOUT_VERSION", "版本: %s"},
    OwnText{"IDS_ABOUT_SN", "SN: %s"},
    OwnText{"IDS_RESTART_DEV_ERR", "重启设备出错"},
    OwnText{"IDS_RESTART_DEV_SUCC", "成功重启设备！"},
    OwnText{"IDS_DDX_UNSIGNED", "请输入一个正整数。"},
    OwnText{"IDS_DDX_INTEGER", "请输入一个整数。"},
    OwnText{"IDS_DDX_TOO_LONG", "请输入不多于 %d 个的字符。"},
    OwnText{"IDS_DDX_RANGE", "请输入一个介于 %d 和 %d 之间的整数。"},
    OwnText{"IDS_DDX_HEX_BYTE", "请输入 00 到 FF 之间的十六进制数。"},
    OwnText{"IDS_BTN_OK", "确定"},
    OwnText{"IDS_BTN_CANCEL", "取消"},
    OwnText{"IDS_BTN_YES", "是"},
    OwnText{"IDS_BTN_NO", "否"},
    OwnText{"IDS_SHOW_PWD", "显示"},
    OwnText{"IDS_SHOW_PWD_TIP", "显示输入的密码"},
    OwnText{"IDS_SEARCH_TIMEOUT_TIP", "只检查输入是否为正整数，搜索本身不使用这个值"},
    OwnText{"IDS_ACC_DEVICE_LIST", "设备列表"},
    OwnText{"IDS_ACC_PAGES", "参数页"},
    OwnText{"IDS_ACC_LOG", "日志"},
    OwnText{"IDS_ACC_PROGRESS", "进度"},
    OwnText{"IDS_ACC_START_ADDR", "起始地址"},
    OwnText{"IDS_ACC_END_ADDR", "结束地址"},
    OwnText{"IDS_ACC_NOTES", "更新说明"},
    OwnText{"IDS_ACC_REPORT_LIST", "上报设备列表"},
    OwnText{"IDS_ACC_LOCAL_PORT_STEP", "本地端口增量"},
    OwnText{"IDS_ACC_PEER_ADDR_STEP", "对端地址增量"},
    OwnText{"IDS_ACC_PEER_PORT_STEP", "对端端口增量"},
    OwnText{"IDS_ACC_VCOM_PORT", "端口%d的虚拟串口"},
    OwnText{"IDS_ACC_PORT_LIST", "串口列表"},
    OwnText{"IDS_ACC_BAUD", "波特率"},
    OwnText{"IDS_ACC_DATA_BITS", "数据长度"},
    OwnText{"IDS_ACC_STOP_BITS", "停止位"},
    OwnText{"IDS_ACC_PARITY", "校验位"},
    OwnText{"IDS_ACC_WORK_MODE", "工作模式"},
    OwnText{"IDS_ACC_LOCAL_PORT", "本地端口"},
    OwnText{"IDS_ACC_REMOTE_ADDR", "远端地址"},
    OwnText{"IDS_ACC_REMOTE_PORT", "远端端口"},
    OwnText{"IDS_ACC_DEV_ADDR", "设备地址"},
    OwnText{"IDS_ACC_EXT_LIST", "扩展参数列表"},
    OwnText{"IDS_ACC_MAC_BYTE", "MAC地址第%d字节"},
    OwnText{"IDS_ACC_LANGUAGE", "语言"},
    OwnText{"IDS_ACC_UNLOCK_PWD", "设备解锁密码"},
    OwnText{"IDS_ACC_PORT_NUMBER", "端口号"},
    OwnText{"IDS_ACC_IP_ASSIGN", "IP分配策略"},
    OwnText{"IDS_ACC_DEV_IP", "本机IP地址"},
    OwnText{"IDS_ACC_MASK", "子网掩码"},
    OwnText{"IDS_ACC_GATEWAY", "本机网关"},
    OwnText{"IDS_ACC_DNS1", "DNS服务器1"},
    OwnText{"IDS_ACC_DNS2", "DNS服务器2"},
    OwnText{"IDS_ACC_REPORT_IP", "报告服务器IP"},
    OwnText{"IDS_ACC_REPORT_PORT", "报告服务器端口"},
    OwnText{"IDS_ACC_REPORT_TIME", "报告时间间隔"},
    OwnText{"IDS_ACC_LIVE_TIME", "连接生存时间"},
    OwnText{"IDS_ACC_MAX_LINK", "最大连接数"},
    OwnText{"IDS_ACC_LOCAL_PORT_NO", "本地端口号"},
    OwnText{"IDS_ACC_SERVER_TYPE", "服务器类型"},
    OwnText{"IDS_ACC_SERVER_NAME", "服务器网址"},
    OwnText{"IDS_ACC_SERVER_IP", "服务器IP地址"},
    OwnText{"IDS_ACC_SERVER_PORT", "服务器端口号"},
    OwnText{"IDS_ACC_PATHS", "文件位置"},
    OwnText{"IDS_SAVE_LOG", "保存日志"},
    OwnText{"IDS_LOG_FILE_FILTER", "文本文件(*.txt)|*.txt|所有文件(*)|*||"},
    OwnText{"IDS_LOG_NOT_SAVED", "日志未能保存到“%s”"},
};

}  // namespace

// The views point at string literals and the table is static, so the span and its texts stay valid
// for the whole run of the program.
std::span<const OwnText> ProgramOwnTexts() { return kOwnTexts; }

// A value other than English selects Chinese, here and in the other selectors below, so a language
// added to the enumeration would get the Chinese data until each of them handles it.
std::span<const OwnText> ProgramOwnTexts(BuiltinLanguage language) {
  return language == BuiltinLanguage::English ? EnglishOwnTexts() : ProgramOwnTexts();
}

std::string_view BuiltinListedText(BuiltinLanguage language) {
  return language == BuiltinLanguage::English ? BuiltinEnglishListedText() : BuiltinLanguageListedText();
}

std::string_view BuiltinLanguageDisplayName(BuiltinLanguage language) {
  return language == BuiltinLanguage::English ? kEnglishLanguageName : kBuiltinLanguageName;
}

// A bare file name without a folder; where the file goes is up to the caller.
std::string_view BuiltinLanguageFileName(BuiltinLanguage language) {
  return language == BuiltinLanguage::English ? "en.ini" : "cn.ini";
}

// Returns a reference to a static object, so callers may keep it and need not copy the index.
const IniIndex& BuiltinLanguageIndex(BuiltinLanguage language) {
  // Both indexes are built on the first call, whichever language is asked for. Initialisation of
  // local statics is thread-safe in C++, so threads that come at the same time wait for one build
  // and then share the result.
  static const IniIndex chinese =
      IniIndex::Build(IniFile::FromBytes(BuiltinLanguageFileBytes(BuiltinLanguage::Chinese)));
  static const IniIndex english =
      IniIndex::Build(IniFile::FromBytes(BuiltinLanguageFileBytes(BuiltinLanguage::English)));
  return language == BuiltinLanguage::English ? english : chinese;
}

// Works in three passes: join the lines as UTF-8, turn LF into CR LF, then encode as UTF-16LE
// behind a byte order mark. The result is raw bytes held in a string, with a zero byte in every
// ASCII character, so it must be handled by its size and not as C text.
std::string BuiltinLanguageFileBytes(BuiltinLanguage language) {
  std::string text(BuiltinListedText(language));
  // Without this line end the first added key would be glued to the value of the last listed line.
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  for (const OwnText& own : ProgramOwnTexts(language)) {
    text.append(own.key).append("=").append(own.text).append("\n");
  }
  std::string crlf;
  // Room for one extra byte in sixteen, a guess at the number of line ends. More of them only cost
  // a further allocation.
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // The input must have bare LF line ends: an existing CR LF would come out as CR CR LF. Going
    // byte by byte is fine in UTF-8, where the value of LF never occurs inside a longer character.
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  const std::u16string units = Utf8ToUtf16(crlf);
  // The byte order mark FF FE marks the file as little-endian UTF-16.
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + units.size() * 2);
  for (char16_t u : units) {
    // The low byte goes first whatever the byte order of the machine: "A" (0041) gives 41 00 and
    // "中" (4E2D) gives 2D 4E. A character outside the basic plane is already two units here and
    // needs no special case.
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

}  // namespace tavrel
