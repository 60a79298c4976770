// What the tests of the services against the local authority share: an NF-e component
// configured as the application sends (SP, homologation, the test e-CNPJ,
// files saved under a private folder, a fixed clock) against the in-process
// local authority, which serves every service at paths of its table; and
// the checks of a saved document (official schema, every signature through
// xmlsec1).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu::teste {

class ServicosNaAutoridade : public TesteComRaiz {
 protected:
  void SetUp() override {
    TesteComRaiz::SetUp();
    sefaz = std::make_unique<autoridade::TAutoridadeLocal>(ConfiguracaoAutoridade());
    sefaz->Iniciar();
    const std::string tabela =
        "[NFe_SP_H]\n"
        "NfeStatusServico_4.00=" + sefaz->URL("/ws/status") + "\n" +
        "NfeAutorizacao_4.00=" + sefaz->URL("/ws/autorizacao") + "\n" +
        "NFeRetAutorizacao_4.00=" + sefaz->URL("/ws/retautorizacao") + "\n" +
        "NfeConsultaProtocolo_4.00=" + sefaz->URL("/ws/consulta") + "\n" +
        "NfeInutilizacao_4.00=" + sefaz->URL("/ws/inutilizacao") + "\n" +
        "RecepcaoEvento_1.00=" + sefaz->URL("/ws/evento") + "\n" +
        "[NFe_AN_H]\n"
        "RecepcaoEvento_1.00=" + sefaz->URL("/ws/eventoAN") + "\n";
    sefaz->CarregarTabela(tabela);

    nfe = std::make_unique<TVIZuNFe>();
    auto& conf = nfe->Configuracoes();
    conf.WebServices().SetParams(DividirTexto(U'\n', tabela));
    conf.WebServices().SetUF("SP");
    conf.WebServices().Ambiente = taHomologacao;
    conf.Geral().SetSSLCryptLib(cryOpenSSL);
    conf.Geral().SetSSLHttpLib(httpOpenSSL);
    conf.Geral().SetSSLXmlSignLib(xsLibXml2);
    conf.Certificados().SetArquivoPFX(Pki().cnpj.pfx);
    conf.Certificados().SetSenha(PKITeste::kSenha);
    conf.Arquivos().SetPathSalvar(pasta + "/salvar");
    conf.Arquivos().SetPathSchemas(PastaSchemas());
    conf.Geral().Salvar = true;
    nfe->SSL().CAFile = Pki().caPem;
    nfe->Relogio = [] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); };
  }
  void TearDown() override {
    nfe.reset();
    sefaz.reset();
    TesteComRaiz::TearDown();
  }

  // Every file saved below the folder, by name relative to it.
  std::vector<std::string> ArquivosSalvos() const {
    std::vector<std::string> r;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(pasta + "/salvar", ec))
      if (e.is_regular_file()) r.push_back(std::filesystem::relative(e.path(), pasta + "/salvar").string());
    return r;
  }

  // xmlsec1's verdict on every signature of the document (the test CA trusts
  // the issuer's and the authority's certificates), the signed elements
  // found by their Id among the names given; the output of the first failure
  // in `saida`.
  static bool TodasAssinaturasConferem(const std::string& xml, const std::vector<std::string>& infElements,
                                       int& quantas, std::string& saida) {
    std::string ids;
    for (const std::string& e : infElements) ids += " --id-attr:Id http://www.portalfiscal.inf.br/nfe:" + e;
    const std::string pastaDoc = PastaTemporaria();
    const std::string arquivo = pastaDoc + "/documento.xml";
    GravarArquivo(arquivo, xml);
    quantas = 0;
    const std::regex abertura(R"(<([A-Za-z0-9_]+:)?Signature[\s>])");
    quantas = static_cast<int>(std::distance(std::sregex_iterator(xml.begin(), xml.end(), abertura), std::sregex_iterator()));
    bool ok = quantas > 0;
    for (int i = 1; ok && i <= quantas; ++i) {
      ok = Executar("xmlsec1 --verify --trusted-pem " + Pki().caPem + ids + " --node-xpath \"(//*[local-name()='Signature'])[" + std::to_string(i) + "]\" " +
                        arquivo,
                    &saida) == 0;
    }
    std::filesystem::remove_all(pastaDoc);
    return ok;
  }

  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz;
  std::unique_ptr<TVIZuNFe> nfe;
};

}  // namespace vizu::teste
