// PBKDF2 through OpenSSL for the users' passwords, and the decoding of the
// older reversible form used once to migrate a users table.
#include "app/data/VIZuSenhas.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QString>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace vizu {

namespace {

// 16 random salt bytes give 24 Base64 characters; the 32-byte SHA-256 output gives 44.
constexpr int kTamanhoSal = 16;
constexpr int kTamanhoHash = 32;

// EVP_EncodeBlock writes 4 characters for each started group of 3 bytes, plus a terminating NUL,
// hence the extra byte; resizing to its returned count drops the NUL.
std::string Base64(const unsigned char* dados, int n) {
  std::string r(4 * ((n + 2) / 3) + 1, '\0');
  int m = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()), dados, n);
  r.resize(m);
  return r;
}

// Only whole 4-character groups are accepted. EVP_DecodeBlock counts padding as zero bytes, so
// each trailing '=' is taken off: "QQ==" reports 3 bytes and keeps 1.
bool DeBase64(std::string_view s, std::vector<unsigned char>& out) {
  if (s.empty() || s.size() % 4 != 0) return false;
  out.assign(s.size() / 4 * 3, 0);
  int m = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
  if (m < 0) return false;
  size_t pad = 0;
  if (s.back() == '=') ++pad;
  if (s.size() >= 2 && s[s.size() - 2] == '=') ++pad;
  out.resize(m - pad);
  return true;
}

bool Derivar(std::string_view senha, const unsigned char* sal, int nSal, int iteracoes, unsigned char* saida,
             int nSaida) {
  return PKCS5_PBKDF2_HMAC(senha.data(), static_cast<int>(senha.size()), sal, nSal, iteracoes, EVP_sha256(), nSaida,
                           saida) == 1;
}

}  // namespace

std::string GerarHashSenha(std::string_view senha, int iteracoes) {
  unsigned char sal[kTamanhoSal];
  unsigned char hash[kTamanhoHash];
  // A failed random draw or a failed derivation throws rather than returning a hash without a
  // fresh salt.
  if (RAND_bytes(sal, kTamanhoSal) != 1 || !Derivar(senha, sal, kTamanhoSal, iteracoes, hash, kTamanhoHash)) {
    throw std::runtime_error("Falha ao gerar o hash da senha");
  }
  return std::string(kPrefixoHashSenha) + std::to_string(iteracoes) + "$" + Base64(sal, kTamanhoSal) + "$" +
         Base64(hash, kTamanhoHash);
}

bool EhHashSenha(std::string_view armazenada) { return armazenada.starts_with(kPrefixoHashSenha); }

bool ConferirSenha(std::string_view senha, std::string_view armazenada) {
  if (!EhHashSenha(armazenada)) return false;
  std::string_view resto = armazenada.substr(kPrefixoHashSenha.size());
  const size_t p1 = resto.find('$');
  if (p1 == std::string_view::npos) return false;
  const size_t p2 = resto.find('$', p1 + 1);
  if (p2 == std::string_view::npos) return false;
  int iteracoes = 0;
  // With "pbkdf2-sha256$210000$salt$hash", p1 is 6 and the count must fill those 6 characters
  // exactly; counts outside 1 to 10,000,000 are refused before any costly derivation.
  auto [ptr, ec] = std::from_chars(resto.data(), resto.data() + p1, iteracoes);
  if (ec != std::errc() || ptr != resto.data() + p1 || iteracoes < 1 || iteracoes > 10'000'000) return false;
  std::vector<unsigned char> sal, esperado;
  if (!DeBase64(resto.substr(p1 + 1, p2 - p1 - 1), sal) || !DeBase64(resto.substr(p2 + 1), esperado) ||
      esperado.empty() || esperado.size() > 64) {
    return false;
  }
  // The derived length follows the stored hash (1 to 64 bytes), so stored hashes of another length
  // still verify.
  std::vector<unsigned char> calculado(esperado.size());
  if (!Derivar(senha, sal.data(), static_cast<int>(sal.size()), iteracoes, calculado.data(),
               static_cast<int>(calculado.size()))) {
    return false;
  }
  return CRYPTO_memcmp(calculado.data(), esperado.data(), esperado.size()) == 0;
}

std::string SenhaLegadaDecodificada(std::string_view armazenada) {
  const QString s = QString::fromUtf8(armazenada.data(), static_cast<qsizetype>(armazenada.size())).trimmed();
  QString r;
  // Position i, counted from 0, subtracts i + 1 + 14: a first character of code 80 becomes 65, and
  // a second of code 80 becomes 64.
  for (qsizetype i = 0; i < s.size(); ++i) r += QChar(static_cast<char16_t>(s[i].unicode() - (i + 1) - 14));
  return r.toStdString();
}

}  // namespace vizu
