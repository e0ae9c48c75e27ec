#include "lang/builtin_language.h"

#include <array>

#include "base/code_page.h"

namespace tavrel {
namespace {

constexpr std::array kOwnTexts{
    OwnText{"IDS_STORED_PWD_UNREADABLE", "保存的解锁密码无法读取（可能属于其他用户或密钥已丢失），已改用默认密码"},
    OwnText{"IDS_PARAM_FILE_REFUSED", "参数文件中有%d个参数缺失或不在有效范围内，未向设备写入任何参数："},
    OwnText{"IDS_PARAM_FILE_ASK_IMPORT", "参数文件中有%d个参数缺失或不在有效范围内：\\n%s\\n仍要导入该文件吗？"},
    OwnText{"IDS_EXIT_WHILE_WRITING", "正在向设备写入配置或更新固件，现在退出会使设备处于未完成的状态。仍要退出吗？"},
    OwnText{"IDS_FIRMFILE_TOO_SHORT", "固件文件太小，不是有效的固件包"},
    OwnText{"IDS_FIRMFILE_KEY_ERR", "固件包校验失败：包密钥不符或文件已损坏"},
    OwnText{"IDS_FIRMFILE_KEY_SETTING_ERR", "设置文件中的固件包密钥（Firmware/PackageKey）不是48位十六进制数"},
    OwnText{"IDS_SETTINGS_NOT_SAVED", "设置未能保存：设置文件夹不可写，或无法生成保护解锁密码的密钥。新的设置仅在本次运行期间有效"},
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
    OwnText{"IDS_FLEET_NAME_TOO_LONG", "设备名称“%s”超过10个字节，未写入"},
    OwnText{"IDS_FLEET_CANNOT_WRITE_FILE", "无法写入文件%s"},
    OwnText{"IDS_EXPORT_FILE_KEPT", "文件“%s”过大或无法读取，不是参数文件；未导出，文件保持原样"},
};

}  // namespace

std::span<const OwnText> ProgramOwnTexts() { return kOwnTexts; }

std::string BuiltinLanguageFileBytes() {
  std::string text(BuiltinLanguageListedText());
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  for (const OwnText& own : kOwnTexts) {
    text.append(own.key).append("=").append(own.text).append("\n");
  }
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  const std::u16string units = Utf8ToUtf16(crlf);
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + units.size() * 2);
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

}  // namespace tavrel
