#include "maintenance/triple_des.h"

#include <openssl/evp.h>

#include <limits>
#include <memory>

namespace tavrel {
namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

bool Run(const TripleDesKey& key, std::span<const std::uint8_t> in, std::span<std::uint8_t> out, int encrypt) {
  if (in.size() % kDesBlockBytes != 0 || out.size() < in.size() ||
      in.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  if (in.empty()) return true;
  const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  // des-ede3-ecb is the three-key EDE construction; the package layout carries its own padding,
  // so the cipher's is switched off and every block stands alone.
  if (EVP_CipherInit_ex(context.get(), EVP_des_ede3_ecb(), nullptr, key.data(), nullptr, encrypt) != 1) return false;
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  int written = 0;
  if (EVP_CipherUpdate(context.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1) {
    return false;
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(context.get(), out.data() + written, &tail) != 1) return false;
  return static_cast<std::size_t>(written) + static_cast<std::size_t>(tail) == in.size();
}

}  // namespace

bool TripleDesEncrypt(const TripleDesKey& key, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  return Run(key, in, out, 1);
}

bool TripleDesDecrypt(const TripleDesKey& key, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  return Run(key, in, out, 0);
}

}  // namespace tavrel
