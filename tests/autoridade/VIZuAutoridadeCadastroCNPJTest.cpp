// The demonstration's CNPJ registry: the replies in the public service's
// shape, and the port that serves them without a client certificate while
// the NF-e port still wants one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "autoridade/VIZuAutoridadeCadastroCNPJ.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "tests/autoridade/AutoridadeTeste.h"

namespace vizu::autoridade {
namespace {

TEST(CadastroCNPJ, RespondeComoOServicoPublico) {
  const struct {
    const char* metodo;
    const char* caminho;
    int status;
    const char* situacao;  // "status" member; "" for no JSON check
    const char* nome;      // "nome" when OK, "message" otherwise
  } casos[] = {
      {"GET", "/v1/cnpj/11444777000161", 200, "OK", "COMERCIO EXEMPLO DEMONSTRACAO LTDA"},
      {"GET", "/v1/cnpj/11.444.777/0001-61", 200, "OK", "COMERCIO EXEMPLO DEMONSTRACAO LTDA"},
      {"GET", "/v1/cnpj/11222333000181", 200, "OK", "EMPRESA DEMONSTRACAO LTDA"},
      {"GET", "/v1/cnpj/12345678000195", 200, "OK", "DISTRIBUIDORA MODELO DEMONSTRACAO LTDA"},
      // Valid check digits, unknown to the registry.
      {"GET", "/v1/cnpj/11222333000262", 200, "ERROR", "CNPJ rejeitado pela Receita Federal"},
      {"GET", "/v1/cnpj/11444777000162", 200, "ERROR", "CNPJ inválido"},
      {"GET", "/v1/cnpj/1144477700016", 200, "ERROR", "CNPJ inválido"},
      {"GET", "/v1/cnpj/1144477700016X", 200, "ERROR", "CNPJ inválido"},
      {"POST", "/v1/cnpj/11444777000161", 405, "ERROR", "Method Not Allowed"},
      {"GET", "/v1/outra/11444777000161", 404, "ERROR", "Not Found"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.metodo) + " " + c.caminho);
    const TResposta r = RespostaConsultaCNPJ(c.metodo, c.caminho);
    EXPECT_EQ(r.StatusHttp, c.status);
    EXPECT_EQ(r.ContentType, "application/json; charset=utf-8");
    const nlohmann::json j = nlohmann::json::parse(r.Corpo);
    EXPECT_EQ(j.value("status", ""), c.situacao);
    EXPECT_EQ(j.value(std::string(c.situacao) == "OK" ? "nome" : "message", ""), c.nome);
  }
}

// Every company has the members both lookups of the program read, as text,
// the CNPJ punctuated as the public service writes it.
TEST(CadastroCNPJ, EmpresasTrazemOsMembrosQueOProgramaLe) {
  const auto cnpjs = CNPJsDoCadastroDemonstracao();
  ASSERT_GE(cnpjs.size(), 2u);
  for (const std::string& cnpj : cnpjs) {
    SCOPED_TRACE(cnpj);
    EXPECT_TRUE(CNPJValido(cnpj));
    const nlohmann::json j = nlohmann::json::parse(RespostaConsultaCNPJ("GET", "/v1/cnpj/" + cnpj).Corpo);
    for (const char* m : {"cnpj", "nome", "logradouro", "numero", "complemento", "bairro", "municipio", "cep", "uf",
                          "fantasia", "telefone", "email", "situacao", "abertura", "tipo"}) {
      ASSERT_TRUE(j.contains(m) && j[m].is_string()) << m;
    }
    std::string digitos;
    for (char ch : j["cnpj"].get<std::string>())
      if (ch >= '0' && ch <= '9') digitos += ch;
    EXPECT_EQ(digitos, cnpj);
    EXPECT_EQ(j["cnpj"].get<std::string>().size(), 18u);
    EXPECT_EQ(j["uf"], "SP");
    EXPECT_EQ(j["situacao"], "ATIVA");
  }
}

class CadastroCNPJServidor : public teste::AutoridadeTeste {};

TEST_F(CadastroCNPJServidor, PortaPropriaSemCertificadoDoCliente) {
  EXPECT_EQ(autoridade->PortaConsultaCNPJ(), 0);  // not asked: not served
  TConfiguracao c = Configuracao();
  c.PastaRegistros.clear();
  c.PortaConsultaCNPJ = 0;
  TAutoridadeLocal comCadastro(c);
  comCadastro.Iniciar();
  ASSERT_GT(comCadastro.PortaConsultaCNPJ(), 0);
  ASSERT_NE(comCadastro.PortaConsultaCNPJ(), comCadastro.Porta());
  const std::string base = "https://127.0.0.1:" + std::to_string(comCadastro.PortaConsultaCNPJ());
  teste::OpcoesEnvio get;
  get.metodo = "GET";
  get.comCertificado = false;
  const teste::RespostaEnvio r = teste::Enviar(base + "/v1/cnpj/12345678000195", "", get);
  ASSERT_EQ(r.erroCurl, 0) << r.mensagemCurl;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(nlohmann::json::parse(r.corpo).value("nome", ""), "DISTRIBUIDORA MODELO DEMONSTRACAO LTDA");
  // A client certificate, when sent anyway, changes nothing.
  get.comCertificado = true;
  EXPECT_EQ(teste::Enviar(base + "/v1/cnpj/12345678000195", "", get).corpo, r.corpo);
  // Nothing of the registry is an NF-e request.
  EXPECT_EQ(comCadastro.TotalRegistros(), 0u);
  // The NF-e port still refuses a client without a certificate.
  teste::OpcoesEnvio semCertificado;
  semCertificado.comCertificado = false;
  EXPECT_NE(teste::Enviar(comCadastro.URL("/ws/status"), "<x/>", semCertificado).erroCurl, 0);
  comCadastro.Parar();
}

}  // namespace
}  // namespace vizu::autoridade
