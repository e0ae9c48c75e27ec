/*
 * Holds the English texts built into the program: the listed file as one raw string, and a table
 * of the texts added after it. Both are constants reached through the two functions at the end,
 * which the language selectors call for BuiltinLanguage::English. The file builder puts the
 * table's entries behind the raw string, so they fall into its last section, [String]. In the raw
 * string a backslash and an n stand as typed, while the table uses ordinary literals and has to
 * double the backslash for the same result. Blanks around values matter too, as in " succeeded",
 * which starts with one.
 */
#include "lang/builtin_language.h"

#include <array>

namespace tavrel {
namespace {

// The English counterpart of the built-in Chinese file, written out as en.ini. It keeps the
// Chinese file's keys, order and duplicates, so the two can be compared line by line, and the
// same placeholders per key; it breaks lines only with backslash-n.
constexpr std::string_view kEnglishListed = R"INI([Setting]
Language=English
Locale=en
[String]
IDS_PROGRAM=Program
IDS_EXIT=Exit
IDS_PARMS=Settings
IDS_OPTION=Options
IDS_OPER=Device
IDS_CHANGE_PWD=Change password
IDS_RESTART=Restart device
IDS_RESET=Factory reset
IDS_REPORT=Report
IDS_IP_REPORT=IP report server
IDS_OTHER=Other
IDS_IMPORT=Import configuration file
IDS_EXPORT=Export configuration file
IDS_COM_CFG=Virtual serial ports
IDS_FAST_IP=Quick configuration
IDS_HELP=Help
IDS_FIRM_WIRE=Firmware update
IDS_ABOUT=About

IDD131_1011=Enabled
IDD131_1015=Disabled
IDD131_1057=Module name:
IDD131_1058=Module version:
IDD131_1059=MAC address:
IDD131_1060=Reset button:

IDD130_1065=IP assignment:
IDD130_1066=Device IP address:
IDD130_1053=Subnet mask:
IDD130_1054=Gateway:
IDD130_1067=DNS server 1:
IDD130_1068=DNS server 2:
IDD130_1069=Report server IP:
IDD130_1070=Server port:
IDD130_1071=Report interval:

IDD132_1061=Baud rate:
IDD132_1062=Data bits:
IDD132_1063=Stop bits:
IDD132_1064=Parity:

IDD133_1048=Work mode:
IDD133_1072=Keep-alive time:
IDD133_1073=Max. connections:
IDD133_1074=Local port:
IDD133_1075=Server type:
IDD133_1076=Server name:
IDD133_1077=Server IP address:
IDD133_1078=Server port:

IDD129_1003=Add
IDD129_1015=Edit
IDD129_1016=Delete

IDD102_Title=KX series Tavrel
IDD102_1001=Search
IDD102_1002=Stop
IDD102_1003=Add
IDD102_1006=Clear log
IDD102_1007=Read parameters
IDD102_1008=Unlock device
IDD102_1009=Configure device
IDD102_1010=Clear list

IDD142_Title=Change unlock password
IDD142_1=Change
IDD142_2=Cancel
IDD142_1045=Old password:
IDD142_1046=New password:
IDD142_1047=Confirm new password:

IDD136_Title=Add extended parameters
IDD136_1=Add
IDD136_2=Cancel
IDD136_1048=Work mode:
IDD136_1049=Local port:
IDD136_1050=Remote address:
IDD136_1051=Remote port:

IDD143_Title=Quick IP setup
IDD143_1=OK
IDD143_2=Cancel
IDD143_1052=IP address:
IDD143_1053=Subnet mask:
IDD143_1054=Gateway:
IDD143_1055=DNS server:

IDD145_Title=IP report test
IDD145_1036=Set port
IDD145_1037=Start
IDD145_1002=Stop
IDD145_1039=Clear
IDD145_1040=Exit

IDD141_Title=Options
IDD141_1=OK
IDD141_2=Cancel
IDD141_1035=Allow changing the MAC address
IDD141_1036=Allow changing parameters
IDD141_1084= Language:
IDD141_1056=Device unlock password:

IDD146_Title=Set port number
IDD146_1=OK
IDD146_2=Cancel
IDD146_1079=Port number:

IDD144_Title=Create virtual serial port file
IDD144_1=Create
IDD144_2=Cancel
IDD144_1043=Port 1:
IDD144_1044=Port 2:
IDD144_1045=Port 3:
IDD144_1046=Port 4:
IDD144_1047=Port 5:
IDD144_1048=Port 6:
IDD144_1049=Port 7:
IDD144_1083=Port 8:

IDD176_Title=Search address range
IDD176_1=OK
IDD176_2=Cancel
IDD176_1080=Start address:
IDD176_1081=End address:
IDD176_1082=Command timeout:
IDD176_-1=ms
IDD176_1011=Address range
IDD176_1015=Broadcast to all networks

IDS_REMIND=Note

IDS_DEVICE_ADDED=The device with IP address %s has already been added
IDS_SELECT_DEV=Please select a device first
IDS_UNLOCKDEV_SUCC=Device unlocked
IDS_UNLOCKDEV_FAILED=Unlocking the device failed

IDS_SEARCH_ENDED=Search stopped
IDS_SEARCH_FAILED=Search %d (address %s) failed
IDS_SEARCH_SUCC=Found device %s
IDS_SEARCH_FINISHED=Search finished

IDS_SUCC= succeeded
IDS_FAILED= failed

IDS_START_FIRMWIREUPDATE=Entering firmware update mode (this takes a while), please wait...
IDS_ENTER_FIRMWIREUPDATE=Enter firmware update mode
IDS_EREASE_FIRMWIRE=Erase firmware
IDS_BEGIN_EREASE_FIRMWIRE=Erasing the firmware...
IDS_UPDATEING=Updating the firmware...
IDS_SEND_FIRMWIRE_ERR=Sending firmware packet %d failed: %s
IDS_SEND_FIRMWIRE_END=Firmware update finished, restarting...
IDS_RESTART_DEV=Restart device
IDS_UPDATE_FAILED=--- Firmware update failed. Do not power off or restart the device; update the firmware again

IDS_RESET_DEV_WARNING=Dangerous operation:\nA factory reset returns every parameter of the device to its factory setting.\nDo you really want to restore the factory settings?
IDS_RESET_ERR=Factory reset of the device failed
IDS_RESET_SUCC=Device restored to factory settings

IDS_IMPORT_CFG=Import configuration file
IDS_EXPORT_CFG=Export configuration file
IDS_EXPORT_VCOM_CFG=Export virtual serial port file

IDS_OPEN_FIRMFILE_ERR=Cannot open the firmware file
IDS_FIRMFILE_SIZE_ERR=The firmware file is too large!
IDS_FIRMFILE_READ_ERR=Cannot read the firmware file

IDS_BG_SEARCH_DEV=Probing the device, please wait
IDS_ADD_FAILED="Adding failed: "

IDS_TAB_BASE=Basic
IDS_TAB_NET=Network
IDS_TAB_COM=Serial
IDS_TAB_OPER=Operation
IDS_TAB_EXT=Extended

IDS_NEWPWD_CHECK_FAILED=The two new passwords do not match
IDS_OLDPWD_CHECK_FAILED="Checking the old password failed: "
IDS_CHANGE_PWD=Change device unlock password

IDS_MODIFY_EXT=Edit extended parameters
IDS_ADD_EXT=Add extended parameters
IDS_EDIT=Edit
IDS_ADD=Add

IDS_NO=No.
IDS_DEV=Module
IDS_DEVIP=Module IP
IDS_DEVMAC=MAC address
IDS_DEVVER=Version
IDS_TIMES=Count

IDS_IP_REPORT_EXIT=IP report listener stopped
IDS_BEGIN_LISTEN=Listening for IP reports
IDS_SOCK_INIT_ERR=Socket initialisation failed
IDS_ERR=Error

IDS_MAX_EXT=At most 20 groups of extended parameters are supported

IDS_USED=Enabled
IDS_REMIND_SEL_DEV=Please select a device first
IDS_SEL_ROW=Please select the row to edit first
IDS_SEL_DEL_ROW=Please select the row to delete first

IDS_NET_PROTOCOL=Protocol
IDS_LOCAL_PORT=Local port
IDS_REMOTE_IP=Remote IP
IDS_REMOTE_PORT=Remote port

IDS_TCP_ALIVE_ERR=The TCP keep-alive time must be between 1 and 99; please enter it again
IDS_TCP_AILVE_ERR2=The TCP keep-alive time must be greater than 0

IDS_DIF_NET_PART=The start and end addresses must be in the same network
IDS_SADD_BIG=The start address must not be greater than the end address
IDS_ADDR_ERR=The device address must not be greater than 254

IDS_SEND_FAILED=Sending data failed
IDS_TIME_OUT=Receive timed out
IDS_RECV_ERR=Receiving data failed
IDS_UNKNOWN_ERR=Unknown error
IDS_BIND_ERR=Binding the socket failed
IDS_YIBU_ERR=Asynchronous select failed
IDS_CONNECT_ERR=Connecting to the server failed
IDS_START_SOCK_ERR=Starting the sockets failed
IDS_SOCK_VER_ERR=Wrong socket version
IDS_RECV_LEN_ERR=Wrong reply length

IDS_SEARCH_DEV=Search device
IDS_UNLOCK_DEV=Unlock device

IDS_SAVE_CONF=Saving the configuration...

IDS_SET_DEV_NAME=Set device name
IDS_SET_MAC=Set device MAC address
IDS_SET_RESET=Set device reset button
IDS_SET_IPGET=Set device IP assignment
IDS_SET_NETPARM=Device IP address and network parameters
IDS_SET_IPREPORT=Device IP report parameters
IDS_SET_COM_BASE=Serial port %d basic parameters
IDS_SET_COM_NET=Serial port %d network parameters
IDS_SET_PWD=Change unlock password
IDS_RESET=Restore factory settings
IDS_SET_DNS=DNS parameters
IDS_SET_COM_NETCOMU=Serial port %d network communication parameters
IDS_SAVE=Save settings and restart
IDS_SET_EXT=Set extended parameters

IDS_BEGIN_READ_PARM=Reading the device parameters...
IDS_READ_PARM_FAILED=Reading the device parameters failed; stopped
IDS_READ_PARM_SUCC=All device parameters read

IDS_GET_CANRESET=Get device reset button
IDS_GET_NET=Get device network parameters
IDS_GET_COM_BASE=Get serial port %d basic parameters
IDS_GET_COM_NET=Get serial port %d network parameters
IDS_GET_DNS=Get DNS parameters
IDS_GET_COM_NETCOMU=Get serial port %d communication parameters
IDS_GET_EXT=Get extended parameters

IDS_SEND_FIRM_DATA=Send firmware data packet %d

IDD134_Title=Add device
IDD134_1=OK
IDD134_2=Cancel
IDD134_1044=Device address:
IDD134_1035=Close after adding

IDD183_Title=Quick configuration
IDD183_1=OK
IDD183_2=Cancel

IDD183_1094=Network parameters
IDD183_1097=IP address:
IDD183_1093=
IDD183_1098=Subnet mask:
IDD183_1065=
IDD183_1099=Gateway:
IDD183_1066=
IDD183_1100=DNS1:
IDD183_1067=
IDD183_1101=DNS2:
IDD183_1068=

IDD183_1032=1200
IDD183_1102=Baud rate:
IDD183_1084=8
IDD183_1103=Data bits:
IDD183_1085=1
IDD183_1104=Stop bits:
IDD183_1015=NONE
IDD183_1105=Parity:

IDD183_1095=Serial port basic parameters
IDD183_1057=Serial port network parameters
IDD183_1087=TcpServer
IDD183_1108=Work mode:
IDD183_1109=Local port:
IDD183_1034=0
IDD183_1111=Remote address:
IDD183_1070=
IDD183_1112=Remote port:
IDD183_1006=0

IDD183_1090=Step
IDD183_1072=0
IDD183_1091=Step
IDD183_1073=0
IDD183_1092=Step
IDD183_1074=0
IDD183_-1=
IDD183_1096=IP address
IDD183_1110=Address type:

IDS_COM_1_4_V0=IP address
IDS_COM_1_4_V1=Domain name
IDS_QUICK_REMIND=The changes made here are not saved yet; when they are right, use Configure device to write them to the device
)INI";

// The array takes its size from its own entries and nothing here compares it with the Chinese
// table, so a key added, removed or moved there needs the same change here. Long texts are split
// into neighbouring literals, which the compiler joins without a separator; that is why a piece
// ends with a blank before the next one starts. Placeholders follow the Chinese order even where
// English would prefer another: IDS_VCOM_FIRST_PORTS names the device's port count first and the
// number of ports in the file second.
constexpr std::array kEnglishOwnTexts{
    OwnText{"IDS_STORED_PWD_UNREADABLE",
            "The stored unlock password cannot be read (it may belong to another user, or its key is lost); the "
            "default password is used instead"},
    OwnText{"IDS_PARAM_FILE_REFUSED",
            "%d parameters in the parameter file are missing or out of range; no parameter was written to the device:"},
    OwnText{"IDS_PARAM_FILE_ASK_IMPORT",
            "%d parameters in the parameter file are missing or out of range:\\n%s\\nImport the file anyway?"},
    OwnText{"IDS_EXIT_WHILE_WRITING",
            "The configuration is being written to the device or its firmware is being updated; exiting now leaves the "
            "device half done. Exit anyway?"},
    OwnText{"IDS_FIRMFILE_TOO_SHORT", "The firmware file is too small to be a firmware package"},
    OwnText{"IDS_FIRMFILE_KEY_ERR", "The firmware package failed its check: wrong package key or a damaged file"},
    OwnText{"IDS_FIRMFILE_KEY_SETTING_ERR",
            "The firmware package key in the settings file (Firmware/PackageKey) is not 48 hexadecimal digits"},
    OwnText{"IDS_SETTINGS_NOT_SAVED",
            "The settings could not be saved: the settings folder is not writable, or no key could be made to protect "
            "the unlock password. The new settings last only until the program ends"},
    OwnText{"IDS_FIRM_PROGRESS_START", "%d/%d packets sent"},
    OwnText{"IDS_FIRM_PROGRESS", "%d/%d packets sent, about %s left"},
    OwnText{"IDS_VCOM_NO_PORTS", "The device has no serial port; no virtual serial port file can be made"},
    OwnText{"IDS_VCOM_FIRST_PORTS",
            "The device has %d serial ports; the virtual serial port file holds only the first %d"},
    OwnText{"IDS_VCOM_DEV_BUSY",
            "The device is reading or writing parameters; make the virtual serial port file later"},
    OwnText{"IDS_WAIT_DEVICE", "Waiting for the device to answer, please wait..."},
    OwnText{"IDS_REASON_FMT", "%s (%s)"},
    OwnText{"IDS_DEV_STATUS", "device status %d"},
    OwnText{"IDS_DEV_PREFIX_REFUSED", "The device name \"%s\" does not carry this series' prefix"},
    OwnText{"IDS_FLOW_STOPPED", "Stopped as asked, after the command in progress"},
    OwnText{"IDS_FLEET_SUCCEEDED", "Succeeded"},
    OwnText{"IDS_FLEET_FAILED", "Failed: %s"},
    OwnText{"IDS_FLEET_STOPPED", "Stopped on request"},
    OwnText{"IDS_FLEET_NOT_STARTED", "Not started: stopped on request"},
    OwnText{"IDS_FLEET_BUSY", "Device busy, skipped"},
    OwnText{"IDS_FLEET_COL_ADDRESS", "Address"},
    OwnText{"IDS_FLEET_COL_OUTCOME", "Outcome"},
    OwnText{"IDS_FLEET_COL_PACKETS", "Packets acknowledged"},
    OwnText{"IDS_FLEET_COL_TIME", "Time"},
    OwnText{"IDS_FLEET_COL_FILE", "File"},
    OwnText{"IDS_FLEET_SUMMARY", "%d devices: %d succeeded, %d failed"},
    OwnText{"IDS_FLEET_RESTORE_SUMMARY", "%d devices: %d restored, %d failed, %d without a parameter file left alone"},
    OwnText{"IDS_FLEET_NO_DEVICES", "No device found"},
    OwnText{"IDS_FLEET_CHECK_PROBLEMS",
            "The current parameters of device %s fail the parameter file check in %d places: %s"},
    OwnText{"IDS_FLEET_NO_FILE", "The folder holds no parameter file for this device (MAC %s); nothing was written"},
    OwnText{"IDS_FLEET_FILE_REFUSED",
            "Parameter file %s has %d parameters missing or out of range; nothing was written: %s"},
    OwnText{"IDS_FLEET_CANNOT_WRITE_FILE", "Cannot write file %s"},
    OwnText{"IDS_FLEET_ASK_FIRMWARE", "Update the firmware of the %d selected devices?"},
    OwnText{"IDS_FLEET_ASK_RESTART", "Restart the %d selected devices?"},
    OwnText{"IDS_FLEET_PROGRESS", "%d/%d devices done"},
    OwnText{"IDS_FLEET_FIRM_PROGRESS", "%d/%d devices done, %d/%d packets sent"},
    OwnText{"IDS_FLEET_LOG_LINE", "%s: %s"},
    OwnText{"IDS_FLEET_WINDOW_SUMMARY", "%d devices: %d succeeded, %d failed, %d busy and skipped"},
    OwnText{"IDS_FLEET_SECONDS", "%s s"},
    OwnText{"IDS_ACC_FLEET_OUTCOMES", "Outcome of each device"},
    OwnText{"IDS_EXPORT_FILE_KEPT",
            "The file \"%s\" is too large or cannot be read and is not a parameter file; nothing was exported and the "
            "file is unchanged"},
    OwnText{"IDD100_Title", "About Tavrel"},
    OwnText{"IDD100_1", "OK"},
    OwnText{"IDS_ABOUT_VERSION", "Version: %s"},
    OwnText{"IDS_ABOUT_SN", "SN: %s"},
    OwnText{"IDS_RESTART_DEV_ERR", "Restarting the device failed"},
    OwnText{"IDS_RESTART_DEV_SUCC", "Device restarted!"},
    OwnText{"IDS_DDX_UNSIGNED", "Please enter a positive integer."},
    OwnText{"IDS_DDX_INTEGER", "Please enter an integer."},
    OwnText{"IDS_DDX_TOO_LONG", "Please enter no more than %d characters."},
    OwnText{"IDS_DDX_RANGE", "Please enter an integer between %d and %d."},
    OwnText{"IDS_DDX_HEX_BYTE", "Please enter a hexadecimal number from 00 to FF."},
    OwnText{"IDS_BTN_OK", "OK"},
    OwnText{"IDS_BTN_CANCEL", "Cancel"},
    OwnText{"IDS_BTN_YES", "Yes"},
    OwnText{"IDS_BTN_NO", "No"},
    OwnText{"IDS_SHOW_PWD", "Show"},
    OwnText{"IDS_SHOW_PWD_TIP", "Show the password as typed"},
    OwnText{"IDS_SEARCH_TIMEOUT_TIP",
            "Only checked to be a positive integer; the search itself does not use this value"},
    OwnText{"IDS_ACC_DEVICE_LIST", "Device list"},
    OwnText{"IDS_ACC_PAGES", "Parameter pages"},
    OwnText{"IDS_ACC_LOG", "Log"},
    OwnText{"IDS_ACC_PROGRESS", "Progress"},
    OwnText{"IDS_ACC_START_ADDR", "Start address"},
    OwnText{"IDS_ACC_END_ADDR", "End address"},
    OwnText{"IDS_ACC_NOTES", "Release notes"},
    OwnText{"IDS_ACC_REPORT_LIST", "Reporting devices"},
    OwnText{"IDS_ACC_LOCAL_PORT_STEP", "Local port step"},
    OwnText{"IDS_ACC_PEER_ADDR_STEP", "Remote address step"},
    OwnText{"IDS_ACC_PEER_PORT_STEP", "Remote port step"},
    OwnText{"IDS_ACC_VCOM_PORT", "Virtual serial port for port %d"},
    OwnText{"IDS_ACC_PORT_LIST", "Serial ports"},
    OwnText{"IDS_ACC_BAUD", "Baud rate"},
    OwnText{"IDS_ACC_DATA_BITS", "Data bits"},
    OwnText{"IDS_ACC_STOP_BITS", "Stop bits"},
    OwnText{"IDS_ACC_PARITY", "Parity"},
    OwnText{"IDS_ACC_WORK_MODE", "Work mode"},
    OwnText{"IDS_ACC_LOCAL_PORT", "Local port"},
    OwnText{"IDS_ACC_REMOTE_ADDR", "Remote address"},
    OwnText{"IDS_ACC_REMOTE_PORT", "Remote port"},
    OwnText{"IDS_ACC_DEV_ADDR", "Device address"},
    OwnText{"IDS_ACC_EXT_LIST", "Extended parameter groups"},
    OwnText{"IDS_ACC_MAC_BYTE", "MAC address byte %d"},
    OwnText{"IDS_ACC_LANGUAGE", "Language"},
    OwnText{"IDS_ACC_UNLOCK_PWD", "Device unlock password"},
    OwnText{"IDS_ACC_PORT_NUMBER", "Port number"},
    OwnText{"IDS_ACC_IP_ASSIGN", "IP assignment"},
    OwnText{"IDS_ACC_DEV_IP", "Device IP address"},
    OwnText{"IDS_ACC_MASK", "Subnet mask"},
    OwnText{"IDS_ACC_GATEWAY", "Gateway"},
    OwnText{"IDS_ACC_DNS1", "DNS server 1"},
    OwnText{"IDS_ACC_DNS2", "DNS server 2"},
    OwnText{"IDS_ACC_REPORT_IP", "Report server IP"},
    OwnText{"IDS_ACC_REPORT_PORT", "Report server port"},
    OwnText{"IDS_ACC_REPORT_TIME", "Report interval"},
    OwnText{"IDS_ACC_LIVE_TIME", "Keep-alive time"},
    OwnText{"IDS_ACC_MAX_LINK", "Max. connections"},
    OwnText{"IDS_ACC_LOCAL_PORT_NO", "Local port"},
    OwnText{"IDS_ACC_SERVER_TYPE", "Server type"},
    OwnText{"IDS_ACC_SERVER_NAME", "Server name"},
    OwnText{"IDS_ACC_SERVER_IP", "Server IP address"},
    OwnText{"IDS_ACC_SERVER_PORT", "Server port"},
    OwnText{"IDS_ACC_PATHS", "File locations"},
    OwnText{"IDS_SAVE_LOG", "Save log"},
    OwnText{"IDS_LOG_FILE_FILTER", "Text files (*.txt)|*.txt|All files (*)|*||"},
    OwnText{"IDS_LOG_NOT_SAVED", "The log could not be saved to \"%s\""},
};

}  // namespace

// The view covers a literal that lives as long as the program, so callers need no copy. The text
// starts directly with [Setting] and ends with a line end, so the file builder adds none before
// the first added key.
std::string_view BuiltinEnglishListedText() { return kEnglishListed; }

// The table is private to this source file, and this span is the way to it. The span carries the
// size, so a new entry reaches the callers without a count to update.
std::span<const OwnText> EnglishOwnTexts() { return kEnglishOwnTexts; }

}  // namespace tavrel
