#include "sim/command_line.h"

#include <charconv>

#include "sim/sim_socket.h"
#include "sim/wire.h"

namespace kxsim {

bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error) {
  options = Options{};
  bool hasFirst = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool inlineValue = false;
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      inlineValue = true;
    }
    const auto takeValue = [&] {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--log") {
      options.log = true;
    } else if (name == "--allow-namespace-address") {
      options.allowNamespaceAddress = true;
    } else if (name == "--devices") {
      if (!takeValue()) return false;
      options.devicesFile = value;
    } else if (name == "--firmware-dir") {
      if (!takeValue()) return false;
      options.firmwareDir = value;
    } else if (name == "--count") {
      if (!takeValue()) return false;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), options.count);
      if (ec != std::errc() || end != value.data() + value.size() || options.count < 1) {
        error = "--count needs a positive number, not \"" + value + "\"";
        return false;
      }
    } else if (name == "--first") {
      if (!takeValue()) return false;
      if (!net::ParseAddress(value, options.first)) {
        error = "--first needs an IPv4 address, not \"" + value + "\"";
        return false;
      }
      hasFirst = true;
    } else {
      error = "unknown argument " + args[i];
      return false;
    }
  }
  if (options.help) return true;
  if (hasFirst && !options.allowNamespaceAddress && !wire::IsLoopback(options.first)) {
    error = net::AddressText(options.first) +
            " is not a 127.x address; simulated devices live on the loopback network only, unless"
            " --allow-namespace-address is given in a network namespace of kxsim's own";
    return false;
  }
  if (options.devicesFile.empty() == (options.count == 0)) {
    error = "give either --devices FILE or --count N";
    return false;
  }
  if (hasFirst && options.count == 0) {
    error = "--first goes with --count";
    return false;
  }
  return true;
}

std::string UsageText() {
  return "Usage: kxsim --devices FILE [--log] [--firmware-dir DIR] [--allow-namespace-address]\n"
         "       kxsim --count N [--first 127.0.0.2] [--log] [--firmware-dir DIR] [--allow-namespace-address]\n"
         "\n"
         "Simulates KX device servers, each on its own 127.x address and UDP port 64444.\n"
         "\n"
         "  --devices FILE      devices described in FILE: INI with one section per device, or a\n"
         "                      JSON array of objects; keys address, mac, name, version, ports, ext,\n"
         "                      password, restartMs, ipAllocType, devIp, devIpMask, devIpGate,\n"
         "                      dnsServer1, dnsServer2, resEnable, reportServerIp, reportServerPort,\n"
         "                      reportServerTime, extGroups, firmwareAnyOrder\n"
         "  --count N           N generated devices named KX-SIM-0, KX-SIM-1, ..., unlock password 88888\n"
         "  --first ADDRESS     address of the first generated device (default 127.0.0.2)\n"
         "  --log               log every request (address, code, bytes in hex) to stderr\n"
         "  --firmware-dir DIR  write each received firmware image to DIR/<address>-<n>.bin\n"
         "  --allow-namespace-address\n"
         "                      let devices have addresses outside 127.0.0.0/8; granted only in a\n"
         "                      network namespace of kxsim's own (not process 1's, or, when that\n"
         "                      cannot be read, one with only loopback and veth interfaces and no\n"
         "                      default route), refused with exit code 2 elsewhere\n"
         "  --help              show this text\n"
         "\n"
         "Stops on Ctrl-C or SIGTERM.\n";
}

}  // namespace kxsim
