// The texts the NF-e component prints on documents: the NFC-e QR code (its
// hash checked with the openssl command's SHA-1), the consumer query
// address and the contingency data string (check digits computed apart),
// as tables of cases; the status-code classes, layout and schema choices,
// the event print relays and the e-mail of an event.
#include "webservices/component/VIZuNFe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/ServidorSMTPTeste.h"
#include "webservices/report/VIZuDFeDANFeReport.h"
#include "webservices/mail/VIZuMail.h"

namespace vizu {
namespace {

using teste::MensagemDe;
using TextosDoComponente = teste::TesteComRaiz;

// Services table handed to the component in SetUp. The NFC-e section names follow the pattern seen
// in the tests: state abbreviation, then H for homologation or P for production (state 41 in
// production looks for NFCe_PR_P). Keys ending in _2.00 serve version 2 of the QR code. "Usar="
// sends state 33 in production to the NFCe_SVRS_P section, which has no _2.00 keys.
constexpr const char* kTabelaNFCe =
    "[NFCe_SP_H]\n"
    "URL-QRCode=https://sp.teste/qr0\n"
    "URL-QRCode_2.00=https://sp.teste/qr2?p=\n"
    "URL-ConsultaNFCe=https://sp.teste/consulta0\n"
    "URL-ConsultaNFCe_2.00=https://sp.teste/consulta2\n"
    "[NFCe_RJ_P]\n"
    "Usar=NFCe_SVRS_P\n"
    "[NFCe_SVRS_P]\n"
    "URL-QRCode=https://svrs.teste/qr?t=1\n"
    "URL-ConsultaNFCe=https://svrs.teste/consulta\n";

// NFC-e access key used for the normal-emission cases. The component takes the state, model and
// emission form from its digits when it builds the QR code.
constexpr const char* kChaveNFCe = "35240311222333000181650010000000011000000010";
// Same key as kChaveNFCe except for one digit. With it, the version 2 QR code takes its off-line
// form, which carries the emission day, the note value and the digest before the CSC id.
constexpr const char* kChaveOffline = "35240311222333000181650010000000019000000010";
// Security code appended to the QR parameters before hashing, both in the expected hash and in the
// component's.
constexpr const char* kCSC = "CSC-TESTE-0123456789";
// "2024-03-10T12:00:00-03:00" and "abc=" as hexadecimal bytes.
constexpr const char* kDhEmiHex = "323032342D30332D31305431323A30303A30302D30333A3030";
constexpr const char* kDigestHex = "6162633D";

// SHA-1 of the text by the openssl command, upper-case hexadecimal.
std::string Sha1Externo(const std::string& pasta, const std::string& texto) {
  // The text goes into a file in the test's folder, so the command hashes exactly these bytes and
  // nothing of the text passes through the shell.
  const std::string arquivo = pasta + "/qr.txt";
  teste::GravarArquivo(arquivo, texto);
  std::string saida;
  // "openssl sha1 -r" prints the digest first, then the file name. The first 40 characters are the
  // 20-byte digest in hexadecimal.
  EXPECT_EQ(teste::Executar("openssl sha1 -r '" + arquivo + "'", &saida), 0) << saida;
  // Upper-cased so it compares with the hash the component puts in the QR code.
  return MaiusculasASCII(saida.substr(0, 40));
}

// Component set up with the table above, CSC id "1" and kCSC. The timezone detection mode is
// global, so TearDown must put it back.
class TextosNFCe : public teste::TesteComRaiz {
 protected:
  void SetUp() override {
    TesteComRaiz::SetUp();
    std::vector<std::string> linhas;
    std::istringstream in(kTabelaNFCe);
    // SetParams takes the table as a list of lines, so the text is split at each newline.
    for (std::string l; std::getline(in, l);) linhas.push_back(l);
    nfe.Configuracoes().WebServices().SetParams(linhas);
    // Version 1 codes show this id zero-padded to six digits ("cIdToken=000001"). Version 2 codes
    // show it as the last field ("|1").
    nfe.Configuracoes().Geral().SetIdCSC("1");
    nfe.Configuracoes().Geral().SetCSC(kCSC);
    // The state's offset from the built-in table, whatever the machine's zone.
    FusoHorarioGlobal().SetModoDeteccao(tzFSC);
  }
  void TearDown() override {
    // Back to the machine's zone, so tests that run later don't inherit the state table's offset.
    FusoHorarioGlobal().SetModoDeteccao(tzSistema);
    TesteComRaiz::TearDown();
  }
  TVIZuNFe nfe;
};

TEST_F(TextosNFCe, QRCodePorCasos) {
  // Version 1 in SP expects the date and digest hexadecimal in lower case. The RJ case keeps the
  // upper-case constants.
  const std::string lower = MinusculasASCII(kDhEmiHex), digLower = MinusculasASCII(kDigestHex);
  // One QR-code case: the configured version, state, environment, key, recipient, layout and the
  // expected text before the hash.
  struct Caso {
    const char* nome;
    TfscVersaoQrCode configurada;
    int cUF;
    TfscTipoAmbiente amb;
    std::string chave, dest;
    double layout;
    // The address and the parameters up to the hash.
    std::string base, parametros;
    // Selects the separator before the hash: "|" for version 2, "&cHashQRCode=" for version 1.
    bool versao2;
  };
  // Version 2 normal gives key|2|2|1, that is, QR version, environment 2 and CSC id. Version 2
  // off-line adds day 10, 12.50 and the digest hexadecimal. The recipient " 12345678909 " is
  // written trimmed. An address that already holds "?" gets "&" instead of a second "?". On layout
  // 3.10 the configured version 2 falls back to the version 1 form at the address without _2.00.
  const Caso casos[] = {
      {"versão 2, emissão normal", veqr200, 35, taHomologacao, kChaveNFCe, "", 4, "https://sp.teste/qr2?p=",
       std::string(kChaveNFCe) + "|2|2|1", true},
      {"versão 2, chave offline", veqr200, 35, taHomologacao, kChaveOffline, "", 4, "https://sp.teste/qr2?p=",
       std::string(kChaveOffline) + "|2|2|10|12.50|" + digLower + "|1", true},
      {"versão 1 em SP: hexadecimal minúsculo", veqr100, 35, taHomologacao, kChaveNFCe, " 12345678909 ", 4,
       "https://sp.teste/qr0?",
       "chNFe=" + std::string(kChaveNFCe) + "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=" + lower +
           "&vNF=12.50&vICMS=2.25&digVal=" + digLower + "&cIdToken=000001",
       false},
      {"versão 1 no RJ, sem destinatário, endereço com ?", veqr100, 33, taProducao, kChaveNFCe, "", 4,
       "https://svrs.teste/qr?t=1&",
       "chNFe=" + std::string(kChaveNFCe) + "&nVersao=100&tpAmb=1&dhEmi=" + kDhEmiHex + "&vNF=12.50&vICMS=2.25&digVal=" +
           kDigestHex + "&cIdToken=000001",
       false},
      {"layout 3.10: versão 0 e chaves sem versão", veqr200, 35, taHomologacao, kChaveNFCe, "", 3.1,
       "https://sp.teste/qr0?",
       "chNFe=" + std::string(kChaveNFCe) + "&nVersao=100&tpAmb=2&dhEmi=" + lower + "&vNF=12.50&vICMS=2.25&digVal=" +
           digLower + "&cIdToken=000001",
       false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // The cases share one component, so each sets its own configured version before building.
    nfe.Configuracoes().Geral().VersaoQRCode = k.configurada;
    // Every case uses the same emission instant, values 12.50 and 2.25 and digest text "abc=".
    // kDigestHex is that digest as hexadecimal.
    const std::string qr =
        nfe.GetURLQRCode(k.cUF, k.amb, k.chave, k.dest, EncodeDateTime(2024, 3, 10, 12, 0, 0, 0),
                         Currency::Parse("12.5"), Currency::Parse("2.25"), "abc=", k.layout);
    // The hash covers the parameters followed directly by the CSC, with no separator between them.
    const std::string hash = Sha1Externo(pasta, k.parametros + kCSC);
    // The whole text must match: address, parameters, separator and upper-case hash.
    EXPECT_EQ(qr, k.base + k.parametros + (k.versao2 ? "|" : "&cHashQRCode=") + hash);
  }
}

TEST_F(TextosNFCe, QRCodeSemCSCRecusado) {
  // An empty CSC must stop the build with a message that names the configuration field.
  nfe.Configuracoes().Geral().SetCSC("");
  EXPECT_EQ(MensagemDe([&] {
              nfe.GetURLQRCode(35, taHomologacao, kChaveNFCe, "", EncodeDateTime(2024, 3, 10, 12, 0, 0, 0), 1, 0, "a", 4);
            }),
            "CSC não informado: o QR-Code da NFC-e exige o Código de Segurança do Contribuinte "
            "(Configuracoes.Geral.CSC)");
}

TEST_F(TextosNFCe, EnderecoDeConsulta) {
  // At layout 4 with version 2 the _2.00 consultation key is used. At layout 3.10 the plain key is
  // used.
  EXPECT_EQ(nfe.GetURLConsultaNFCe(35, taHomologacao, 4), "https://sp.teste/consulta2");
  EXPECT_EQ(nfe.GetURLConsultaNFCe(35, taHomologacao, 3.1), "https://sp.teste/consulta0");
  nfe.Configuracoes().Geral().VersaoQRCode = veqr100;
  // A configured version 1 selects the plain key even at layout 4.
  EXPECT_EQ(nfe.GetURLConsultaNFCe(35, taHomologacao, 4), "https://sp.teste/consulta0");
  // State 33 in production follows the "Usar=" redirect and gets the SVRS section's address.
  EXPECT_EQ(nfe.GetURLConsultaNFCe(33, taProducao, 4), "https://svrs.teste/consulta");
  // A state with no section in the table raises an error that names the section looked for and the
  // table.
  EXPECT_EQ(MensagemDe([&] { nfe.GetURLConsultaNFCe(41, taProducao, 4); }),
            "Sessão \"NFCe_PR_P\", não encontrada no arquivo \"VIZuNFeServicos\"");
  // Version 0 on layout 4.00 is raised to version 1. Version 2 on layout 3.10 is lowered to
  // version 0.
  EXPECT_EQ(TVIZuNFe::AjustarVersaoQRCode(veqr000, ve400), veqr100);
  EXPECT_EQ(TVIZuNFe::AjustarVersaoQRCode(veqr200, ve310), veqr000);

  // The built-in table's page for the state.
  TVIZuNFe padrao;
  // A component given no table answers from its built-in one.
  EXPECT_EQ(padrao.GetURLConsultaNFCe(35, taProducao, 4), "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
}

// Contingency data string, as in case 1: "35" state, "2" emission form, the 14-digit CNPJ,
// "00000000123456" (1234.56 in cents, 14 digits), "1" ICMS present, "2" no ST, "05" day, "9" check
// digit.
TEST_F(TextosDoComponente, ChaveDeContingenciaPorCasos) {
  TVIZuNFe nfe;
  struct Caso {
    const char* nome;
    std::string ufDest;
    int cMunDest, cMunEmit;
    TfscTipoNFe tpNF;
    TfscTipoEmissao tpEmis;
    std::string cnpjDest, vNF, vICMS, vST;
    int dia;
    std::string esperado;  // check digit computed apart
  };
  // Abroad gives "99" and fourteen zeros for the document. An entry takes the issuer's
  // municipality ("41"). 0.125 becomes 12 cents and 0.135 becomes 14, so a half goes to the even
  // cent. With no municipality the state part is the single digit "0", and the string has 35
  // characters.
  const Caso casos[] = {
      {"saída com ICMS e sem ST", "SP", 3550308, 4106902, tnSaida, teContingencia, "11222333000181", "1234.56", "10",
       "0", 5, "352112223330001810000000012345612059"},
      {"destinatário no exterior", "EX", 9999999, 4106902, tnSaida, teNormal, "ABC123", "1234.56", "0", "3", 5,
       "990000000000000000000000012345621057"},
      {"entrada: município do emitente; centavo par", "SP", 3550308, 4106902, tnEntrada, teFSDA, "12345678909",
       "0.125", "0", "0", 28, "415000123456789090000000000001222282"},
      {"sem município: texto curto e dígito 0", "SP", 0, 0, tnSaida, teSVCAN, "11222333000181", "0.135", "0", "0",
       28, "06112223330001810000000000001422280"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TNFe n;
    n.Dest.EnderDest.UF = k.ufDest;
    n.Dest.EnderDest.cMun = k.cMunDest;
    n.Emit.EnderEmit.cMun = k.cMunEmit;
    n.Ide.tpNF = k.tpNF;
    n.Ide.tpEmis = k.tpEmis;
    n.Dest.CNPJCPF = k.cnpjDest;
    n.Total.ICMSTot.vNF = Currency::Parse(k.vNF);
    n.Total.ICMSTot.vICMS = Currency::Parse(k.vICMS);
    n.Total.ICMSTot.vST = Currency::Parse(k.vST);
    n.Ide.dEmi = EncodeDateTime(2024, 3, k.dia, 10, 0, 0, 0);
    // The whole string, check digit included, must match.
    EXPECT_EQ(nfe.GerarChaveContingencia(n), k.esperado);
  }
  // Emission forms without a code of their own give "0"; SVC-RS gives "7".
  TNFe n;
  n.Dest.EnderDest.cMun = 3550308;
  n.Ide.tpNF = tnSaida;
  n.Ide.tpEmis = teOffLine;
  // Off-line emission has no code of its own here, so the third character is "0" after the state
  // "35".
  EXPECT_EQ(nfe.GerarChaveContingencia(n).substr(0, 3), "350");
  n.Ide.tpEmis = teSVCRS;
  EXPECT_EQ(nfe.GerarChaveContingencia(n).substr(0, 3), "357");
}

// Taken from these cases only. Layout 4.00 always authorizes. Layout 3.10 authorizes except for an
// NFC-e in state 13. Layouts 3.00 and 2.00 do not.
TEST(EscolhasDoComponente, AutorizacaoEEsquemas) {
  struct Caso {
    TfscVersaoDF versao;
    TfscModeloDF modelo;
    int uf;
    bool autorizacao;
  };
  const Caso casos[] = {{ve310, moNFCe, 13, false}, {ve300, moNFe, 35, false}, {ve200, moNFe, 35, false},
                        {ve400, moNFCe, 13, true},  {ve310, moNFe, 13, true},  {ve310, moNFCe, 35, true},
                        {ve400, moNFe, 35, true}};
  for (const Caso& c : casos) {
    EXPECT_EQ(TVIZuNFe::EhAutorizacao(c.versao, c.modelo, c.uf), c.autorizacao) << c.versao << " " << c.uf;
  }

  // An <NFe> root wins even with an infEvento inside. The event code is read trimmed of spaces.
  // 210200 and 210240 share one schema. Unknown text defaults to the NF-e schema, and an infEvento
  // with no tpEvento maps to CCe.
  const std::pair<const char*, TSchemaNFe> xmls[] = {
      {"<NFe><infNFe Id=\"x\"><infEvento>", schNfe},
      {"<cancNFe><infCanc>", schcancNFe},
      {"<inutNFe><infInut>", schInutNFe},
      {"<qualquer/>", schNfe},
      {"<evento><infEvento><tpEvento> 110111 </tpEvento>", schEnvEventoCancNFe},
      {"<infEvento><tpEvento>210200</tpEvento>", schEnvConfRecebto},
      {"<infEvento><tpEvento>210240</tpEvento>", schEnvConfRecebto},
      {"<infEvento><tpEvento>110140</tpEvento>", schEnvEPEC},
      {"<infEvento><tpEvento>110110</tpEvento>", schEnvCCe},
      {"<infEvento>", schEnvCCe},
  };
  // Each text is checked alone; the table order doesn't matter.
  for (const auto& [xml, schema] : xmls) EXPECT_EQ(TVIZuNFe::IdentificaSchema(xml), schema) << xml;
}

TEST_F(TextosDoComponente, NomesDosArquivosDeEsquema) {
  TVIZuNFe nfe;
  nfe.Configuracoes().Arquivos().SetPathSchemas(teste::PastaSchemas());
  const std::string pastaEsquemas = CaminhoComBarra(teste::PastaSchemas());
  // Sequence 0 gives an empty name. Sequence 1 gives the event schema of version 1.00 in the
  // configured schema folder.
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schcancNFe, 0), "");
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schcancNFe, 1), pastaEsquemas + "e110111_v1.00.xsd");
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schEnvEPEC, 1), pastaEsquemas + "e110140NFe_v1.00.xsd");
  nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
  // The EPEC schema file changes with the configured model: NFe for model 55, NFCe after switching
  // to NFC-e.
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schEnvEPEC, 1), pastaEsquemas + "e110140NFCe_v1.00.xsd");

  EXPECT_EQ(nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4.00), pastaEsquemas + "nfe_v4.00.xsd");
  // The name must point at a schema that exists in the test schemas folder.
  EXPECT_TRUE(std::filesystem::exists(nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4.00)));
}

// Records what the event relays asked for; writes the event PDF.
class DANFEEventos : public TVIZuDFeDANFeReport {
 public:
  explicit DANFEEventos(std::string pdf) : pdf_(std::move(pdf)) {}
  // A relay that passes a note records "?". A null note records "E" or "P", so "EP" means both
  // relays ran in that order with no note.
  void ImprimirEVENTO(const TNFe* ANFe) override { pedidos += ANFe ? "?" : "E"; }
  void ImprimirEVENTOPDF(const TNFe* ANFe) override {
    pedidos += ANFe ? "?" : "P";
    // Writes a small file at the given path and reports it through SetArquivoPDF. The event e-mail
    // attaches that file as its last part.
    teste::GravarArquivo(pdf_, "%PDF-evento");
    SetArquivoPDF(pdf_);
  }
  std::string pedidos;

 private:
  std::string pdf_;
};

TEST_F(TextosDoComponente, EventoImpressoEEnviadoPorEmail) {
  TVIZuNFe nfe;
  // The component's notes collection reports the component as its owner.
  EXPECT_EQ(nfe.NotasFiscais().VIZuNFe(), &nfe);
  TVIZuComponent outro;
  // A notes collection built with a component of another type throws at construction.
  EXPECT_EQ(MensagemDe([&] { TNotasFiscais n(&outro); }), "AOwner deve ser do tipo TVIZuNFe");

  // One cancellation event for the test key. Its id is built when the event is written.
  TInfEvento& ev = nfe.EventoNFe().Evento.New()->InfEvento;
  ev.SetcOrgao(35);
  ev.CNPJ = "11222333000181";
  ev.chNFe = teste::kChaveTeste;
  ev.dhEvento = EncodeDateTime(2024, 1, 10, 10, 0, 0, 0);
  ev.tpEvento = teCancelamento;
  ev.nSeqEvento = 1;
  ev.versaoEvento = "1.00";
  ev.detEvento.nProt = "135240000000001";
  ev.detEvento.xJust = "Cancelamento de teste da nota";

  std::vector<TStatusVIZuNFe> status;
  // Records the status at each change, to check the order of the e-mail steps.
  nfe.OnStatusChange = [&](TVIZuDFe&) { status.push_back(nfe.Status()); };
  // With no DANFE, printing and e-mail both refuse before anything is sent.
  EXPECT_EQ(MensagemDe([&] { nfe.ImprimirEvento(); }), "Componente DANFE não associado.");
  EXPECT_EQ(MensagemDe([&] { nfe.EnviarEmailEvento("a@b.c", "x"); }), "Componente DANFE não associado.");

  DANFEEventos danfe(pasta + "/evento.pdf");
  nfe.SetDANFE(&danfe);
  nfe.ImprimirEvento();
  nfe.ImprimirEventoPDF();
  // Both print relays reached the DANFE, in call order, with no note.
  EXPECT_EQ(danfe.pedidos, "EP");
  // The DANFE is now set, but with no mail component the e-mail still fails, after its status
  // steps.
  EXPECT_EQ(MensagemDe([&] { nfe.EnviarEmailEvento("a@b.c", "x"); }), "Componente VIZuMail não associado");
  // The failed e-mail went through stNFeEmail and back to stIdle. The earlier refusal at the DANFE
  // check changed no status.
  EXPECT_EQ(status, (std::vector<TStatusVIZuNFe>{stNFeEmail, stIdle}));

  // The stream starts with other text. The event XML must begin at position 0 of what it holds
  // afterwards.
  std::stringstream fluxo("resto de antes");
  ASSERT_TRUE(nfe.GravarStream(fluxo));
  const std::string xmlEvento = fluxo.str();
  EXPECT_EQ(xmlEvento.rfind("<envEvento", 0), 0u) << xmlEvento.substr(0, 60);
  // The id written is "ID", the event code 110111, the key and the sequence as two digits.
  const std::string id = nfe.EventoNFe().Evento.Items(0)->InfEvento.id;
  ASSERT_EQ(id, std::string("ID110111") + teste::kChaveTeste + "01");

  teste::ServidorSMTPTeste srv(teste::ModoSMTP::Plain);
  TVIZuMail mail;
  teste::ApontarParaServidor(mail, srv);
  nfe.SetMAIL(&mail);
  const ListaDeTextos mensagem{"Segue o evento."};
  // One message goes to the local SMTP server, with the text body and both attachments.
  nfe.EnviarEmailEvento("cliente@destino.com.br", "Cancelamento", &mensagem);
  const auto msgs = srv.Mensagens();
  ASSERT_EQ(msgs.size(), 1u);
  // The third part is the event XML, named after the id's digits and byte-identical to
  // GravarStream's output. The fourth is the PDF.
  const auto partes = teste::EstruturaMime(msgs[0])["partes"];
  ASSERT_EQ(partes.size(), 4u) << partes.dump(1);
  EXPECT_EQ(partes[2]["arquivo"], SomenteDigitos(id) + "-procEventoNFe.xml");
  EXPECT_EQ(partes[2]["hex"], MinusculasASCII(BytesParaHex(xmlEvento)));
  EXPECT_EQ(partes[3]["arquivo"], "evento.pdf");
}

TEST(ClassesDeStatus, CodigosDaAutoridade) {
  // These codes count as confirmed and as processed.
  for (int c : {100, 110, 150, 301, 302, 303}) {
    EXPECT_TRUE(TVIZuNFe::CstatConfirmada(c)) << c;
    EXPECT_TRUE(TVIZuNFe::CstatProcessado(c)) << c;
  }
  for (int c : {101, 135, 151, 155}) EXPECT_TRUE(TVIZuNFe::CstatCancelada(c)) << c;
  // None of these counts as confirmed or as cancelled.
  for (int c : {0, 103, 104, 107, 204, 539}) {
    EXPECT_FALSE(TVIZuNFe::CstatConfirmada(c) || TVIZuNFe::CstatCancelada(c)) << c;
  }
}

}  // namespace
}  // namespace vizu
