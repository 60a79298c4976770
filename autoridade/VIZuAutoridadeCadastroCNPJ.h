// The public CNPJ registry as the demonstration needs it: the program's
// customer and issuer screens look a company up by GET <base>/v1/cnpj/<14
// digits> and read the JSON object the public service answers. The local
// authority answers it for a fixed table of demonstration companies, in the
// public service's shape: members "status" ("OK"), "cnpj" (with its
// punctuation), "nome", "fantasia", "abertura", "tipo", "logradouro",
// "numero", "complemento", "bairro", "municipio", "uf", "cep" and
// "telefone" (punctuated), "email", "situacao" and the others the public
// service sends. A CNPJ it does not know, or an invalid one, is answered as
// the public service does: HTTP 200 with {"status": "ERROR", "message": ...}.
#pragma once

#include <string>
#include <vector>

#include "autoridade/VIZuAutoridadeServicos.h"

namespace vizu::autoridade {

// The 14 digits of each company the registry knows.
std::vector<std::string> CNPJsDoCadastroDemonstracao();

// The reply to one request (method and path, the query already removed).
TResposta RespostaConsultaCNPJ(const std::string& metodo, const std::string& caminho);

}  // namespace vizu::autoridade
