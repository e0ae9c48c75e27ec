#include "base/secure_memory.h"

#include <openssl/crypto.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace tavrel {

void SecureClear(void* data, std::size_t size) {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

void SecureClear(std::string& text) {
  // Growing to the capacity never reallocates, and makes every byte of the buffer ours to write.
  text.resize(text.capacity());
  SecureClear(text.data(), text.size());
  text.clear();
}

void AssignSecret(std::string& target, std::string_view value) {
  SecureClear(target);
  target.assign(value);
}

bool DisableCoreDumps() {
#ifdef _WIN32
  return true;
#else
  const rlimit none{0, 0};
  return ::setrlimit(RLIMIT_CORE, &none) == 0;
#endif
}

}  // namespace tavrel
