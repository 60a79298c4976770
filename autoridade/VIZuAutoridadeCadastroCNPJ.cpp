// The demonstration's CNPJ registry: a fixed table, answered in the public
// service's JSON shape.
#include "autoridade/VIZuAutoridadeCadastroCNPJ.h"

#include <nlohmann/json.hpp>

#include "foundation/fiscal/VIZuValidador.h"

namespace vizu::autoridade {

namespace {

// One entry of the registry. Every field is text shaped as the answer shows it, and the CNPJ is
// kept as 14 bare digits.
struct TEmpresa {
  const char *cnpj, *nome, *fantasia, *abertura, *atividade, *textoAtividade, *logradouro, *numero,
      *complemento, *bairro, *municipio, *uf, *cep, *telefone, *email;
};

// The demonstration issuer, the demonstration customer company and a company
// that is not yet a customer, for the quick registration.
constexpr TEmpresa kEmpresas[] = {
    {"11222333000181", "EMPRESA DEMONSTRACAO LTDA", "DEMONSTRACAO", "02/01/2015", "47.61-0-03",
     "Comercio varejista de artigos de papelaria", "RUA DA DEMONSTRACAO", "100", "", "CENTRO", "SAO PAULO", "SP",
     "01.001-000", "(11) 3333-4444", "contato@demonstracao.invalid"},
    {"11444777000161", "COMERCIO EXEMPLO DEMONSTRACAO LTDA", "EXEMPLO", "15/03/2012", "47.89-0-99",
     "Comercio varejista de outros produtos nao especificados anteriormente", "AVENIDA PAULISTA", "1000",
     "CONJ 101", "BELA VISTA", "SAO PAULO", "SP", "01.310-100", "(11) 3234-5678", "compras@exemplo.invalid"},
    {"12345678000195", "DISTRIBUIDORA MODELO DEMONSTRACAO LTDA", "MODELO", "20/07/2018", "46.47-8-01",
     "Comercio atacadista de artigos de escritorio e de papelaria", "AVENIDA ANA COSTA", "300", "", "GONZAGA",
     "SANTOS", "SP", "11.060-000", "(13) 3222-1100", ""},
};

// Punctuates the 14 digits: "11222333000181" becomes "11.222.333/0001-81". It is called only with
// the table's numbers.
std::string Pontuado(const std::string& c) {
  return c.substr(0, 2) + "." + c.substr(2, 3) + "." + c.substr(5, 3) + "/" + c.substr(8, 4) + "-" + c.substr(12, 2);
}

// Every answer, success or error, is JSON with this content type.
TResposta RespostaJson(int status, const nlohmann::json& j) {
  TResposta r;
  r.StatusHttp = status;
  r.ContentType = "application/json; charset=utf-8";
  r.Corpo = j.dump();
  return r;
}

// The error body: status "ERROR" and the message.
nlohmann::json Erro(const std::string& mensagem) { return {{"status", "ERROR"}, {"message", mensagem}}; }

// Only the table's fields vary between companies. Type, size, legal nature, capital, the "ATIVA"
// situation and the empty lists are the same for all, and the situation's date is the opening
// date.
nlohmann::json Objeto(const TEmpresa& e) {
  return {
      {"status", "OK"},
      {"ultima_atualizacao", "2025-01-01T00:00:00.000Z"},
      {"cnpj", Pontuado(e.cnpj)},
      {"tipo", "MATRIZ"},
      {"porte", "DEMAIS"},
      {"nome", e.nome},
      {"fantasia", e.fantasia},
      {"abertura", e.abertura},
      {"atividade_principal", nlohmann::json::array({{{"code", e.atividade}, {"text", e.textoAtividade}}})},
      {"atividades_secundarias", nlohmann::json::array()},
      {"natureza_juridica", "206-2 - Sociedade Empresaria Limitada"},
      {"logradouro", e.logradouro},
      {"numero", e.numero},
      {"complemento", e.complemento},
      {"cep", e.cep},
      {"bairro", e.bairro},
      {"municipio", e.municipio},
      {"uf", e.uf},
      {"email", e.email},
      {"telefone", e.telefone},
      {"efr", ""},
      {"situacao", "ATIVA"},
      {"data_situacao", e.abertura},
      {"motivo_situacao", ""},
      {"situacao_especial", ""},
      {"data_situacao_especial", ""},
      {"capital_social", "100000.00"},
      {"qsa", nlohmann::json::array()},
      {"extra", nlohmann::json::object()},
      {"billing", {{"free", true}, {"database", true}}},
  };
}

}  // namespace

// The table's numbers, in table order, without punctuation.
std::vector<std::string> CNPJsDoCadastroDemonstracao() {
  std::vector<std::string> r;
  for (const TEmpresa& e : kEmpresas) r.emplace_back(e.cnpj);
  return r;
}

// A path outside /v1/cnpj/ gets 404 before the method is looked at, so a POST elsewhere is 404,
// not 405. Every CNPJ failure comes back with HTTP 200 and the error in the body.
TResposta RespostaConsultaCNPJ(const std::string& metodo, const std::string& caminho) {
  static const std::string kPrefixo = "/v1/cnpj/";
  if (caminho.compare(0, kPrefixo.size(), kPrefixo) != 0) return RespostaJson(404, Erro("Not Found"));
  if (metodo != "GET") return RespostaJson(405, Erro("Method Not Allowed"));
  // The public service takes the number with or without its punctuation.
  std::string cnpj;
  // Digits are kept, while dots, dashes, slashes and spaces are dropped; any other character
  // rejects the number. For example, "11.222.333/0001-81" gives "11222333000181".
  for (char c : caminho.substr(kPrefixo.size()))
    if (c >= '0' && c <= '9') cnpj += c;
    else if (c != '.' && c != '-' && c != '/' && c != ' ') return RespostaJson(200, Erro("CNPJ inválido"));
  // An empty or short number fails on its length before the check digits are tested.
  if (cnpj.size() != 14 || !CNPJValido(cnpj)) return RespostaJson(200, Erro("CNPJ inválido"));
  for (const TEmpresa& e : kEmpresas)
    if (cnpj == e.cnpj) return RespostaJson(200, Objeto(e));
  // A number that is valid but not in the table is rejected with this message.
  return RespostaJson(200, Erro("CNPJ rejeitado pela Receita Federal"));
}

}  // namespace vizu::autoridade
