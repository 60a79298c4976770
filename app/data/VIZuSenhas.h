// Users' passwords: stored as a salted PBKDF2-HMAC-SHA256 hash, never in a
// reversible form. The older reversible form is decoded only to move an
// existing users table to hashes.
#pragma once

#include <string>
#include <string_view>

namespace vizu {

inline constexpr std::string_view kPrefixoHashSenha = "pbkdf2-sha256$";

// "pbkdf2-sha256$<iterations>$<salt, Base64>$<hash, Base64>" with a random
// 16-byte salt.
std::string GerarHashSenha(std::string_view senha, int iteracoes = 210000);
// True when `senha` gives the stored hash (compared in constant time); false
// for anything that is not a hash of this form.
bool ConferirSenha(std::string_view senha, std::string_view armazenada);
bool EhHashSenha(std::string_view armazenada);
// The typed text of the older reversible form: each character's code minus
// its position (1 for the first) minus 14. UTF-8 in and out.
std::string SenhaLegadaDecodificada(std::string_view armazenada);

}  // namespace vizu
