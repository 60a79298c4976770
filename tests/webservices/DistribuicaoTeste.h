// What the tests of the register query, the document distribution and the
// CSC administration share: documents as the national environment hands
// them out (a note's and an event's summary, a processed note, a processed
// event), packed as the authority packs them (gzip, then Base64), and a
// component wired to the in-process local authority for the three services.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "autoridade/VIZuAutoridadeServicos.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/security/VIZuDFeSSL.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu::teste {

constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";
// The recipient the documents name (the interested party of the queries).
constexpr const char* kCNPJInteressado = "11444777000161";

inline std::string DocZip(const std::string& nsu, const std::string& schema, const std::string& xml) {
  return "<docZip NSU=\"" + nsu + "\" schema=\"" + schema + "\">" + EncodeBase64(autoridade::Gzip(xml)) + "</docZip>";
}

inline std::string ResumoNFe(const std::string& chave = kChaveTeste,
                             const std::string& xNome = "EMPRESA &amp; FILHOS LTDA") {
  return std::string("<resNFe xmlns=\"") + kNsNFe + "\" versao=\"1.01\"><chNFe>" + chave +
         "</chNFe><CNPJ>11222333000181</CNPJ><xNome>" + xNome +
         "</xNome><IE>111111111111</IE><dhEmi>2024-01-15T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>1234.56</vNF>"
         "<digVal>bm90IGEgcmVhbCBkaWdlc3QgdmFsdWU=</digVal><dhRecbto>2024-01-15T10:00:05-03:00</dhRecbto>"
         "<nProt>135240000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

inline std::string ResumoEvento() {
  return std::string("<resEvento xmlns=\"") + kNsNFe + "\" versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>11222333000181"
         "</CNPJ><chNFe>" + kChaveTeste + "</chNFe><dhEvento>2024-01-16T09:00:00-03:00</dhEvento><tpEvento>110111"
         "</tpEvento><nSeqEvento>1</nSeqEvento><xEvento>Cancelamento</xEvento><dhRecbto>2024-01-16T09:00:03-03:00"
         "</dhRecbto><nProt>135240000000002</nProt></resEvento>";
}

// The test note joined with a protocol of status cStat.
inline std::string ProcNFe(int cStat = 100) {
  std::string nfe = NFeDeTeste(1);
  nfe.erase(0, nfe.find("<NFe"));
  return std::string("<nfeProc xmlns=\"") + kNsNFe + "\" versao=\"4.00\">" + nfe +
         "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
         kChaveTeste + "</chNFe><dhRecbto>2024-01-15T10:00:05-03:00</dhRecbto><nProt>135240000000001</nProt>"
         "<digVal>bm90IGEgcmVhbCBkaWdlc3QgdmFsdWU=</digVal><cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

inline std::string ProcEventoNFe() {
  return std::string("<procEventoNFe xmlns=\"") + kNsNFe + "\" versao=\"1.00\">" + EventoCancelamentoDeTeste() +
         "<retEvento versao=\"1.00\"><infEvento Id=\"ID135240000000003\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS"
         "</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
         "<chNFe>" + kChaveTeste + "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
         "<nSeqEvento>1</nSeqEvento><CNPJDest>11444777000161</CNPJDest><dhRegEvento>2024-01-15T11:00:05-03:00"
         "</dhRegEvento><nProt>135240000000003</nProt></infEvento></retEvento></procEventoNFe>";
}

// A reply of the distribution service around the given docZip elements.
inline std::string RetDistDFeInt(int cStat, const std::string& docs, const std::string& ultNSU = "000000000000004",
                                 const std::string& maxNSU = "000000000000004") {
  return std::string("<retDistDFeInt xmlns=\"") + kNsNFe + "\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>1.7.6"
         "</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
         (cStat == 138 ? "Documento localizado" : "Nenhum documento localizado") +
         "</xMotivo><dhResp>2024-03-10T12:00:00-03:00</dhResp><ultNSU>" + ultNSU + "</ultNSU><maxNSU>" + maxNSU +
         "</maxNSU>" + (docs.empty() ? "" : "<loteDistDFeInt>" + docs + "</loteDistDFeInt>") + "</retDistDFeInt>";
}

// Every regular file below the folder, as paths relative to it.
inline std::set<std::string> ArquivosAbaixo(const std::string& pasta) {
  std::set<std::string> r;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(pasta, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) r.insert(std::filesystem::relative(it->path(), pasta).string());
  }
  return r;
}

// The local authority serving the register query (SP and MT), the CSC
// administration (NFC-e, SP) and the distribution (national environment),
// and a component configured for SP in homologation that saves every
// request and reply message (not their envelopes) below pasta + "/salvar".
class ServicosAuxiliaresNaAutoridade : public TesteComRaiz {
 protected:
  void SetUp() override {
    TesteComRaiz::SetUp();
    sefaz = std::make_unique<autoridade::TAutoridadeLocal>(ConfiguracaoAutoridade());
    sefaz->Iniciar();
    const std::string tabela = "[NFe_SP_H]\nNfeConsultaCadastro_4.00=" + sefaz->URL("/ws/cadastro") +
                               "\n[NFe_MT_H]\nNfeConsultaCadastro_4.00=" + sefaz->URL("/ws/cadastro-mt") +
                               "\n[NFCe_SP_H]\nAdministrarCSCNFCe_1.00=" + sefaz->URL("/ws/csc") +
                               "\n[NFe_AN_H]\nNFeDistribuicaoDFe_1.01=" + sefaz->URL("/ws/distribuicao") + "\n";
    sefaz->CarregarTabela(tabela);

    nfe = std::make_unique<TVIZuNFe>();
    ConfigurarComponente(*nfe, tabela, pasta + "/salvar");
    nfe->Configuracoes().WebServices().Salvar = false;
  }
  void TearDown() override {
    nfe.reset();
    sefaz.reset();
    TesteComRaiz::TearDown();
  }

  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz;
  std::unique_ptr<TVIZuNFe> nfe;
};

}  // namespace vizu::teste
