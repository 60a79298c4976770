// Business-rule pre-validation: one table of "rule, change to a valid note,
// expected line" over the minimal NF-e and NFC-e of the document tests (run
// on the document and through the component's notes collection), the
// changes that must break nothing, the error text's form, the collection's
// joining of texts, and the kitchen-sink document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "document/NFeKitchenSink.h"
#include "document/NFeTestFixtures.h"
#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/configuration/VIZuNFeConfiguracoes.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "webservices/component/VIZuNFeValidarRegras.h"

namespace vizu {
namespace {

using teste::DataEmissaoPadrao;

// Start of every error text. The note's number and CR LF follow it.
constexpr const char* kCabecalho = "Erro(s) nas Regras de negócios da nota: ";
// A formatted CNPJ the rules reject. Used as the issuer's, it also fails rule 253 on the
// recomposed key (case 207).
constexpr const char* kCNPJInvalido = "11.222.333/0001-80";
constexpr const char* kCPFInvalido = "123.456.789-00";
// A CNPJ other than the issuer's that the rules accept. The valid cases use it for the carrier and
// the issuing tax office.
constexpr const char* kOutroCNPJ = "00623904000173";
// Key given to referenced documents (refNFe) in the reference cases.
constexpr const char* kChaveReferenciada = "35230911222333000181550010000000071123456789";
// Municipality code in RJ, for the "another state" cases.
constexpr int kRio = 3304557;
// A municipality code in SP whose check digit fails (rules 270, 272, 276, 278, 287).
constexpr int kSaoPauloDigitoErrado = 3550309;
// Fuel product code that the rules treat as LPG. Rules 854 to 856 apply with it, and 461 applies
// to shares given without it.
constexpr int kGLP = 210203001;

// The check runs one minute after the minimal note's emission.
TDateTime Agora() { return IncMinute(DataEmissaoPadrao(), 1); }
// n minutes from the check's "now"; negative n goes back.
TDateTime Minutos(int n) { return IncMinute(Agora(), n); }

// The key as the XML writer composes it from the note's fields.
void ComporChave(TNFe& nfe) {
  TNFeW w(nfe);
  // Only the ID that the writer sets on the note is used; the XML text is not.
  w.GerarXml();
}

// The minimal note of the document tests with a numeric code the authority
// permits (its own, 12345678, is one of the forbidden sequences).
void NotaValida(TNFe& nfe, bool nfce) {
  teste::PreencherNFeMinima(nfe);
  nfe.Ide.cNF = 20230916;
  if (nfce) {
    // An NFC-e is model 65 with the NFC-e DANFE format. The portrait format breaks rule 709.
    nfe.Ide.modelo = 65;
    nfe.Ide.tpImp = tiNFCe;
  }
  // Composed after every field change, so the ID matches cNF and the model.
  ComporChave(nfe);
}

// SP in production, matching the minimal note. With system-zone detection the check's "now" equals
// the fixed clock (see ParametrosVemDaConfiguracao).
void Configurar(TConfiguracoesNFe& conf) {
  conf.WebServices().SetUF("SP");
  conf.WebServices().Ambiente = taProducao;
  conf.WebServices().TimeZoneConf.SetModoDeteccao(tzSistema);
}

// The codes of the text's lines (the number before the first "-"), sorted;
// checks that every line ends with CR LF.
std::vector<int> Codigos(const std::string& texto) {
  std::vector<int> codigos;
  // The text before the first CR LF is the header with the note number, so codes are read after
  // it.
  std::size_t inicio = texto.find("\r\n");
  // A text with no CR LF, such as the empty text of a valid note, has no codes.
  if (inicio == std::string::npos) return codigos;
  for (inicio += 2; inicio < texto.size();) {
    const std::size_t fim = texto.find("\r\n", inicio);
    EXPECT_NE(fim, std::string::npos) << "last line without CR LF";
    // Stops at a line without CR LF instead of looping on it.
    if (fim == std::string::npos) break;
    // Every rule code here has three digits, so the first three characters of a line are its code.
    codigos.push_back(std::stoi(texto.substr(inicio, 3)));
    inicio = fim + 2;
  }
  // Sorted, so the comparison ignores the order of the rules.
  std::sort(codigos.begin(), codigos.end());
  return codigos;
}

// Fixes the clock one minute after the minimal note's emission, so the date rules give the same
// result on any day.
class RegrasNFe : public ::testing::Test {
 protected:
  void SetUp() override {
    DefinirRelogio([] { return Agora(); });
    Configurar(conf);
  }
  // Clears the fixed clock, so later tests don't inherit it.
  void TearDown() override { DefinirRelogio({}); }

  TConfiguracoesNFe conf;
};

using Mudanca = std::function<void(TNFe&, TConfiguracoesNFe&)>;

struct CasoRegra {
  int codigo;
  bool nfce;  // starts from the valid NFC-e, else from the valid NF-e
  const char* caso;
  Mudanca mudar;
  // Compared as a whole line, between CR LFs.
  std::string linha;          // the expected line, without CR LF
  std::vector<int> tambem{};  // further rules the change breaks as well
  bool manterChave = false;   // the key is not composed again after the change
};

// Payment of the note changed to a single one.
void UmPagamento(TNFe& n, TfscFormaPagamento forma, Currency valor) {
  // Payment rules compare vPag with vNF, so the note keeps exactly one entry.
  n.pag.Clear();
  TpagCollectionItem* p = n.pag.New();
  p->tPag = forma;
  p->vPag = valor;
}

void Contingencia(TNFe& n, TfscTipoEmissao tipo, TDateTime entrada) {
  n.Ide.tpEmis = tipo;
  // Gives a contingency both a justification and an entry time, so rules 557 and 556 pass.
  n.Ide.xJust = "Falha de comunicacao com a SEFAZ";
  n.Ide.dhCont = entrada;
}

// State, code and name agree, so only the rule under test sees "another state".
void DestinatarioNoRio(TNFe& n) {
  n.Dest.EnderDest.UF = "RJ";
  n.Dest.EnderDest.cMun = kRio;
  n.Dest.EnderDest.xMun = "RIO DE JANEIRO";
}

// CNPJ and name together; only CNPJ breaks 786 (home delivery without carrier).
void Transportador(TNFe& n) {
  n.Transp.Transporta.CNPJCPF = kOutroCNPJ;
  n.Transp.Transporta.xNome = "TRANSPORTADORA";
}

// Valid LPG: the shares add to 100, the starting value is filled and the unit is KG. Cases 855,
// 856 and 854 each break one of these.
void GLP(TDetCollectionItem& d) {
  d.Prod.comb.cProdANP = kGLP;
  d.Prod.comb.pGLP = 100;
  d.Prod.comb.vPart = 1;
  d.Prod.uTrib = "KG";
}

// vLiq must equal vOrig - vDesc (896), and vDesc must not exceed vOrig (895).
void Fatura(TNFe& n, Currency vOrig, Currency vDesc, Currency vLiq) {
  n.Cobr.Fat.nFat = "1";
  n.Cobr.Fat.vOrig = vOrig;
  n.Cobr.Fat.vDesc = vDesc;
  n.Cobr.Fat.vLiq = vLiq;
}

// Instalments need a number (857), a due date no earlier than the emission day (894) and no
// earlier than the previous one (867), and together they must match vLiq (872).
void Parcela(TNFe& n, const char* nDup, TDateTime dVenc, Currency vDup) {
  TDupCollectionItem* d = n.Cobr.Dup.New();
  d->nDup = nDup;
  d->dVenc = dVenc;
  d->vDup = vDup;
}

// The minimal note's first and only item, at index 0.
TDetCollectionItem& Item1(TNFe& n) { return *n.Det.Items(0); }

// Item rules end their line with the item number and "]"; for example, item 1 gives "...[nItem:
// 1]".
std::string LinhaItem(const std::string& mensagem, int nItem = 1) { return mensagem + std::to_string(nItem) + "]"; }

const std::vector<CasoRegra>& Casos() {
  // Each case starts from the valid note, applies its change and recomposes the key unless
  // manterChave is set. It then expects its line and exactly the codes in tambem besides its own.
  static const std::vector<CasoRegra> casos = {
      // ---- every model ----
      {701, false, "layout 3.00", [](TNFe& n, auto&) { n.infNFe.Versao = 3.00; },
       "701-Rejeição: Versão inválida", {768}},
      {502, false, "series changed after the key", [](TNFe& n, auto&) { n.Ide.serie = 2; },
       "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes",
       {}, true},
      {897, false, "forbidden numeric code", [](TNFe& n, auto&) { n.Ide.cNF = 11111111; },
       "897-Rejeição: Código numérico em formato inválido "},
      {897, false, "numeric code equal to the number", [](TNFe& n, auto&) { n.Ide.cNF = n.Ide.nNF; },
       "897-Rejeição: Código numérico em formato inválido "},
      {897, false, "code read as zeros: the key still agrees",
       [](TNFe& n, auto&) { n.Ide.cNF = kCodigoNumericoLidoZero; },
       "897-Rejeição: Código numérico em formato inválido "},
      {226, false, "configured for another state", [](TNFe&, TConfiguracoesNFe& c) { c.WebServices().SetUF("RJ"); },
       "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
      {703, false, "issued 6 minutes ahead", [](TNFe& n, auto&) { n.Ide.dEmi = Minutos(6); },
       "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"},
      {228, false, "issued 31 days before", [](TNFe& n, auto&) { n.Ide.dEmi = Agora() - 31; },
       "228-Rejeição: Data de Emissão muito atrasada"},
      {253, false, "check digit of the key", [](TNFe& n, auto&) {
         // The last character of the ID is the check digit. It is toggled between 0 and 1, and the
         // key is not recomposed, so the writer cannot compute it again.
         n.infNFe.ID.back() = n.infNFe.ID.back() == '0' ? '1' : '0';
       },
       "253-Rejeição: Digito Verificador da chave de acesso composta inválida", {}, true},
      {270, false, "municipality of the taxable event", [](TNFe& n, auto&) { n.Ide.cMunFG = kSaoPauloDigitoErrado; },
       "270-Rejeição: Código Município do Fato Gerador: dígito inválido"},
      {271, false, "taxable event in another state", [](TNFe& n, auto&) { n.Ide.cMunFG = kRio; },
       "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"},
      {570, false, "SVC-AN type without contingency", [](TNFe& n, auto&) { n.Ide.tpEmis = teSVCAN; },
       "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"},
      {571, false, "SCAN contingency, normal note",
       [](TNFe&, TConfiguracoesNFe& c) { c.Geral().SetFormaEmissao(teSCAN); },
       "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN"},
      {713, false, "SVC-RS contingency, normal note",
       [](TNFe&, TConfiguracoesNFe& c) { c.Geral().SetFormaEmissao(teSVCRS); },
       "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"},
      {252, false, "configured for homologation",
       [](TNFe&, TConfiguracoesNFe& c) { c.WebServices().Ambiente = taHomologacao; },
       "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
       "ambiente do Web Service)"},
      {370, false, "standalone note in contingency", [](TNFe& n, auto&) {
         n.Ide.procEmi = peAvulsaContribuinte;
         // An issuer's standalone note in contingency; a complete contingency, so only 370 fails.
         Contingencia(n, teContingencia, Minutos(-60));
       },
       "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"},
      {556, false, "justification on a normal note", [](TNFe& n, auto&) { n.Ide.xJust = "SEM MOTIVO"; },
       "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"},
      {556, false, "contingency time on a normal note", [](TNFe& n, auto&) { n.Ide.dhCont = Minutos(-60); },
       "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"},
      {557, false, "FS-DA without justification", [](TNFe& n, auto&) {
         Contingencia(n, teFSDA, Minutos(-60));
         // Entry time set but justification emptied, so only 557 fails.
         n.Ide.xJust.clear();
       },
       "557-A Justificativa de entrada em contingência deve ser informada"},
      {558, false, "contingency entered 6 minutes ahead",
       [](TNFe& n, auto&) { Contingencia(n, teContingencia, Minutos(6)); },
       "558-Rejeição: Data de entrada em contingência posterior a data de recebimento"},
      {569, false, "contingency entered 31 days before",
       [](TNFe& n, auto&) { Contingencia(n, teContingencia, Agora() - 31); },
       "569-Rejeição: Data de entrada em contingência muito atrasada"},
      {207, false, "issuer's CNPJ", [](TNFe& n, auto&) { n.Emit.CNPJCPF = kCNPJInvalido; },
       "207-Rejeição: CNPJ do emitente inválido", {253}},
      {272, false, "issuer's municipality", [](TNFe& n, auto&) { n.Emit.EnderEmit.cMun = kSaoPauloDigitoErrado; },
       "272-Rejeição: Código Município do Emitente: dígito inválido"},
      {273, false, "issuer's municipality in another state", [](TNFe& n, auto&) { n.Emit.EnderEmit.cMun = kRio; },
       "273-Rejeição: Código Município do Emitente: difere da UF do emitente", {226}},
      {229, false, "issuer without IE", [](TNFe& n, auto&) { n.Emit.IE.clear(); },
       "229-Rejeição: IE do emitente não informada", {209}},
      {209, false, "issuer's IE", [](TNFe& n, auto&) { n.Emit.IE = "110.042.490.115"; },
       "209-Rejeição: IE do emitente inválida "},
      {208, false, "recipient's CNPJ", [](TNFe& n, auto&) { n.Dest.CNPJCPF = kCNPJInvalido; },
       "208-Rejeição: CNPJ do destinatário inválido"},
      {513, false, "pickup abroad", [](TNFe& n, auto&) {
         n.Retirada.UF = "EX";
         // Abroad requires code 9999999; any other code fails 513.
         n.Retirada.cMun = 9912345;
       },
       "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\""},
      {276, false, "pickup municipality", [](TNFe& n, auto&) {
         n.Retirada.UF = "SP";
         n.Retirada.xMun = "SAO PAULO";
         // The names agree with SP; only the digit check fails.
         n.Retirada.cMun = kSaoPauloDigitoErrado;
       },
       "276-Rejeição: Código Município do Local de Retirada: dígito inválido"},
      {277, false, "pickup municipality of another state", [](TNFe& n, auto&) {
         n.Retirada.UF = "SP";
         n.Retirada.xMun = "RIO DE JANEIRO";
         // UF SP with a municipality of RJ.
         n.Retirada.cMun = kRio;
       },
       "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"},
      {277, false, "pickup abroad in a Brazilian municipality", [](TNFe& n, auto&) {
         n.Retirada.UF = "EX";
         // "EX" with a municipality in SP breaks 277 and 513 together.
         n.Retirada.cMun = 3550308;
       },
       "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada", {513}},
      {515, false, "delivery abroad", [](TNFe& n, auto&) {
         n.Entrega.UF = "EX";
         // Same rule as pickup, on the delivery place.
         n.Entrega.cMun = 9912345;
       },
       "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\""},
      {278, false, "delivery municipality", [](TNFe& n, auto&) {
         n.Entrega.UF = "SP";
         n.Entrega.xMun = "SAO PAULO";
         // Same check-digit rule as pickup, on the delivery place.
         n.Entrega.cMun = kSaoPauloDigitoErrado;
       },
       "278-Rejeição: Código Município do Local de Entrega: dígito inválido"},
      {279, false, "delivery municipality of another state", [](TNFe& n, auto&) {
         n.Entrega.UF = "SP";
         n.Entrega.xMun = "RIO DE JANEIRO";
         // UF SP with a municipality of RJ, on the delivery place.
         n.Entrega.cMun = kRio;
       },
       "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"},
      {542, false, "carrier's CNPJ", [](TNFe& n, auto&) { n.Transp.Transporta.CNPJCPF = kCNPJInvalido; },
       "542-Rejeição: CNPJ do Transportador inválido"},
      {543, false, "carrier's CPF", [](TNFe& n, auto&) { n.Transp.Transporta.CNPJCPF = kCPFInvalido; },
       "543-Rejeição: CPF do Transportador inválido"},
      {559, false, "carrier's IE without UF", [](TNFe& n, auto&) { n.Transp.Transporta.IE = "110.042.490.114"; },
       "559-Rejeição: UF do Transportador não informada", {544}},
      {544, false, "carrier's IE", [](TNFe& n, auto&) {
         n.Transp.Transporta.IE = "110.042.490.115";
         // With the UF set only the IE's own check fails. Case 559, with no UF, also gives 544.
         n.Transp.Transporta.UF = "SP";
       },
       "544-Rejeição: IE do Transportador inválida"},

      // ---- NFC-e ----
      {704, true, "issued 6 minutes before", [](TNFe& n, auto&) { n.Ide.dEmi = Minutos(-6); },
       "704-Rejeição: NFC-e com Data-Hora de emissão atrasada"},
      {705, true, "exit date", [](TNFe& n, auto&) { n.Ide.dSaiEnt = Agora(); },
       "705-Rejeição: NFC-e com data de entrada/saída"},
      {706, true, "entry", [](TNFe& n, auto&) { n.Ide.tpNF = tnEntrada; },
       "706-Rejeição: NFC-e para operação de entrada"},
      {707, true, "interstate", [](TNFe& n, auto&) { n.Ide.idDest = doInterestadual; },
       "707-NFC-e para operação interestadual ou com o exterior", {772}},
      {709, true, "portrait DANFE", [](TNFe& n, auto&) { n.Ide.tpImp = tiRetrato; },
       "709-Rejeição: NFC-e com formato de DANFE inválido"},
      {712, true, "off-line contingency in SP",
       [](TNFe& n, auto&) { Contingencia(n, teOffLine, Minutos(-60)); },
       "712-Rejeição: NF-e com contingência off-line"},
      {782, true, "SCAN", [](TNFe& n, TConfiguracoesNFe& c) {
         n.Ide.tpEmis = teSCAN;
         // Note and configuration both on SCAN, so 571 passes and only the NFC-e rule 782 fails.
         c.Geral().SetFormaEmissao(teSCAN);
       },
       "782-Rejeição: NFC-e não é autorizada pelo SCAN"},
      {783, true, "SVC-AN", [](TNFe& n, TConfiguracoesNFe& c) {
         n.Ide.tpEmis = teSVCAN;
         // Note and configuration both on SVC-AN, so 570 passes and only 783 fails.
         c.Geral().SetFormaEmissao(teSVCAN);
       },
       "783-Rejeição: NFC-e não é autorizada pela SVC"},
      {715, true, "adjustment", [](TNFe& n, auto&) { n.Ide.finNFe = fnAjuste; },
       "715-Rejeição: Rejeição: NFC-e com finalidade inválida"},
      {716, true, "not for the final consumer", [](TNFe& n, auto&) { n.Ide.indFinal = cfNao; },
       "716-Rejeição: NFC-e em operação não destinada a consumidor final"},
      {717, true, "internet sale", [](TNFe& n, auto&) { n.Ide.indPres = pcInternet; },
       "717-Rejeição: NFC-e em operação não presencial"},
      {785, true, "home delivery in a listed state", [](TNFe& n, auto&) {
         n.Ide.indPres = pcEntregaDomicilio;
         Transportador(n);
         // The issuer's UF "XX" is one where home delivery is not allowed. The same change also
         // breaks the IE (209) and both municipality rules against the issuer's UF (271, 273).
         n.Emit.EnderEmit.UF = "XX";
       },
       "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF", {209, 271, 273}},
      {708, true, "referenced document", [](TNFe& n, auto&) { n.Ide.NFref.New()->refNFe = kChaveReferenciada; },
       "708-Rejeição: NFC-e não pode referenciar documento fiscal"},
      {718, true, "IE of the tax substitute", [](TNFe& n, auto&) { n.Emit.IEST = "123456789"; },
       "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário"},
      {787, true, "home delivery without an address", [](TNFe& n, auto&) {
         n.Ide.indPres = pcEntregaDomicilio;
         Transportador(n);
         // A street of one space counts as missing.
         n.Dest.EnderDest.xLgr = " ";
       },
       "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"},
      {789, true, "taxpayer recipient", [](TNFe& n, auto&) { n.Dest.indIEDest = inContribuinte; },
       "789-Rejeição: NFC-e para destinatário contribuinte de ICMS"},
      {729, true, "recipient's IE", [](TNFe& n, auto&) { n.Dest.IE = "110.042.490.114"; },
       "729-Rejeição: NFC-e com informação da IE do destinatário"},
      {730, true, "SUFRAMA registration", [](TNFe& n, auto&) { n.Dest.ISUF = "123456789"; },
       "730-Rejeição: NFC-e com Inscrição Suframa"},
      {753, true, "freight", [](TNFe& n, auto&) { n.Transp.modFrete = mfContaEmitente; },
       "753-Rejeição: NFC-e com Frete"},
      {754, true, "carrier", [](TNFe& n, auto&) { n.Transp.Transporta.xMun = "SAO PAULO"; },
       "754-Rejeição: NFC-e com dados do Transportador"},
      {786, true, "home delivery without carrier", [](TNFe& n, auto&) {
         n.Ide.indPres = pcEntregaDomicilio;
         // Only the carrier's CNPJ, without the name that Transportador sets.
         n.Transp.Transporta.CNPJCPF = kOutroCNPJ;
       },
       "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"},
      {755, true, "ICMS retained on transport", [](TNFe& n, auto&) { n.Transp.retTransp.cMunFG = 3550308; },
       "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte"},
      {756, true, "vehicle", [](TNFe& n, auto&) { n.Transp.veicTransp.RNTC = "RNTC001"; },
       "756-Rejeição: NFC-e com dados do veículo de Transporte"},
      {757, true, "trailer", [](TNFe& n, auto&) { n.Transp.Reboque.New(); },
       "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte"},
      {758, true, "wagon", [](TNFe& n, auto&) { n.Transp.vagao = "VAGAO-1"; },
       "758-Rejeição: NFC-e com dados do Vagão de Transporte"},
      {759, true, "ferry", [](TNFe& n, auto&) { n.Transp.balsa = "BALSA-1"; },
       "759-Rejeição: NFC-e com dados da Balsa de Transporte"},
      {760, true, "instalment", [](TNFe& n, auto&) { Parcela(n, "001", Agora() + 30, 100); },
       "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"},
      {769, true, "NFC-e without payment group", [](TNFe& n, auto&) { n.pag.Clear(); },
       "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento", {865}},
      {762, true, "purchase order", [](TNFe& n, auto&) { n.compra.xPed = "PED-1"; },
       "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)"},
      {763, true, "sugar cane", [](TNFe& n, auto&) { n.cana.deduc.New(); },
       "763-Rejeição: NFC-e com dados de aquisição de Cana"},

      // ---- NF-e ----
      {504, false, "exit 31 days ahead", [](TNFe& n, auto&) { n.Ide.dSaiEnt = Agora() + 31; },
       "504-Rejeição: Data de Entrada/Saída posterior ao permitido"},
      {505, false, "exit 31 days before", [](TNFe& n, auto&) { n.Ide.dSaiEnt = Agora() - 31; },
       "505-Rejeição: Data de Entrada/Saída anterior ao permitido", {506}},
      {506, false, "exit before the issue", [](TNFe& n, auto&) { n.Ide.dSaiEnt = Minutos(-60); },
       "506-Rejeição: Data de Saída menor que a Data de Emissão"},
      {710, false, "NFC-e DANFE", [](TNFe& n, auto&) { n.Ide.tpImp = tiMsgEletronica; },
       "710-Rejeição: NF-e com formato de DANFE inválido"},
      {711, false, "off-line contingency", [](TNFe& n, auto&) { Contingencia(n, teOffLine, Minutos(-60)); },
       "711-Rejeição: NF-e com contingência off-line"},
      {254, false, "complement without reference", [](TNFe& n, auto&) { n.Ide.finNFe = fnComplementar; },
       "254-Rejeição: NF-e complementar não possui NF referenciada"},
      {255, false, "complement with two references", [](TNFe& n, auto&) {
         n.Ide.finNFe = fnComplementar;
         n.Ide.NFref.New()->refNFe = kChaveReferenciada;
         // Two references on a complement give 255; one referenced key alone is accepted.
         n.Ide.NFref.New()->refNFe = kChaveReferenciada;
       },
       "255-Rejeição: NF-e complementar possui mais de uma NF referenciada"},
      {269, false, "complement of another issuer's note", [](TNFe& n, auto&) {
         n.Ide.finNFe = fnComplementar;
         TRefNF& r = n.Ide.NFref.New()->RefNF;
         r.CNPJ = kOutroCNPJ;
         r.cUF = 35;
         // A referenced paper note of another CNPJ in the same state.
         r.nNF = 7;
       },
       "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"},
      {269, false, "complement of another producer's note", [](TNFe& n, auto&) {
         n.Ide.finNFe = fnComplementar;
         // A producer's note referenced by a CPF also differs from the issuer's CNPJ.
         n.Ide.NFref.New()->RefNFP.CNPJCPF = "12345678909";
       },
       "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"},
      {678, false, "complement of a note of another state", [](TNFe& n, auto&) {
         n.Ide.finNFe = fnComplementar;
         TRefNF& r = n.Ide.NFref.New()->RefNF;
         r.CNPJ = "11222333000181";
         r.cUF = 33;
         // The issuer's own CNPJ but state 33: 269 passes and 678 fails.
         r.nNF = 7;
       },
       "678-Rejeição: NF referenciada com UF diferente da NF-e complementar"},
      {321, false, "return without reference", [](TNFe& n, auto&) {
         n.Ide.finNFe = fnDevolucao;
         // The one payment is "no payment" of 0, so the payment rules pass and only 321 fails.
         UmPagamento(n, fpSemPagamento, 0);
       },
       "321-Rejeição: NF-e devolução não possui NF referenciada"},
      {794, false, "home delivery", [](TNFe& n, auto&) { n.Ide.indPres = pcEntregaDomicilio; },
       "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"},
      {237, false, "recipient's CPF", [](TNFe& n, auto&) { n.Dest.CNPJCPF = kCPFInvalido; },
       "237-Rejeição: CPF do destinatário inválido"},
      {721, false, "interstate without the recipient's document", [](TNFe& n, auto&) {
         n.Ide.idDest = doInterestadual;
         DestinatarioNoRio(n);
         // A document of one space counts as missing.
         n.Dest.CNPJCPF = " ";
       },
       "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF"},
      {723, false, "foreigner not final consumer", [](TNFe& n, auto&) {
         n.Dest.idEstrangeiro = "AB123456";
         // A foreign id is accepted on an internal operation only for a final consumer.
         n.Ide.indFinal = cfNao;
       },
       "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final"},
      {724, false, "recipient without name", [](TNFe& n, auto&) { n.Dest.xNome = "  "; },
       "724-Rejeição: NF-e sem o nome do destinatário"},
      {726, false, "recipient without street", [](TNFe& n, auto&) { n.Dest.EnderDest.xLgr.clear(); },
       "726-Rejeição: NF-e sem a informação de endereço do destinatário"},
      {509, false, "recipient abroad in a Brazilian municipality", [](TNFe& n, auto&) {
         n.Ide.idDest = doExterior;
         // UF EX but the minimal note's municipality in SP.
         n.Dest.EnderDest.UF = "EX";
       },
       "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior"},
      {727, false, "export to SP", [](TNFe& n, auto&) { n.Ide.idDest = doExterior; },
       "727-Rejeição: Operação com Exterior e UF diferente de EX"},
      {771, false, "interstate abroad", [](TNFe& n, auto&) {
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "EX";
         // Interstate with a destination abroad, with a consistent municipality code.
         n.Dest.EnderDest.cMun = 9999999;
       },
       "771-Rejeição: Operação Interestadual e UF de destino com EX"},
      {773, false, "internal, to another state, by internet", [](TNFe& n, auto&) {
         DestinatarioNoRio(n);
         // The operation type of the minimal note is kept. Only the destination state and presence
         // change.
         n.Ide.indPres = pcInternet;
       },
       "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"},
      {790, false, "export to a taxpayer", [](TNFe& n, auto&) {
         n.Ide.idDest = doExterior;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
         // inIsento counts as a contributor for this rule.
         n.Dest.indIEDest = inIsento;
       },
       "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"},
      {768, false, "layout 3.10 with payments", [](TNFe& n, auto&) { n.infNFe.Versao = 3.10; },
       "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"},
      {769, false, "no payment", [](TNFe& n, auto&) { n.pag.Clear(); },
       "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"},
      {864, false, "in person away from the shop", [](TNFe& n, auto&) {
         // In-person operation away from the shop, with no referenced note.
         n.Ide.indPres = pcPresencialForaEstabelecimento;
       },
       "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
       "referenciada"},
      {868, false, "interstate with a trailer", [](TNFe& n, auto&) {
         n.Ide.idDest = doInterestadual;
         DestinatarioNoRio(n);
         // A trailer with a plate on an interstate sale.
         n.Transp.Reboque.New()->placa = "XYZ9876";
       },
       "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"},

      // ---- billing ----
      {895, false, "discount above the original value",
       [](TNFe& n, auto&) { Fatura(n, 10, 20, Currency(-10)); },
       "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura"},
      {896, false, "net value", [](TNFe& n, auto&) { Fatura(n, 100, 5, 100); },
       "896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto"},
      {857, false, "instalment without number", [](TNFe& n, auto&) {
         Fatura(n, 100, 0, 100);
         // Invoice 100 with one instalment of 100 and an empty number.
         Parcela(n, "", Agora() + 30, 100);
       },
       "857-Rejeição: Número da parcela inválido ou não informado"},
      {894, false, "instalment due before the issue", [](TNFe& n, auto&) {
         Fatura(n, 100, 0, 100);
         // Due the day before emission. This also breaks 867, the due-date order rule.
         Parcela(n, "001", DateOf(Agora()) - 1, 100);
       },
       "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão", {867}},
      {867, false, "instalments out of order", [](TNFe& n, auto&) {
         Fatura(n, 100, 0, 100);
         Parcela(n, "001", Agora() + 60, 50);
         // The second instalment is due before the first, while the amounts add up to 100.
         Parcela(n, "002", Agora() + 30, 50);
       },
       "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
       "anterior"},
      {872, false, "instalments below the net value", [](TNFe& n, auto&) {
         Fatura(n, 100, 0, 100);
         // 90 against a net invoice value of 100.
         Parcela(n, "001", Agora() + 30, 90);
       },
       "872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"},

      // ---- authorised downloaders ----
      {325, false, "CPF", [](TNFe& n, auto&) { n.autXML.New()->CNPJCPF = kCPFInvalido; },
       "325-Rejeição: CPF autorizado para download inválido"},
      {323, false, "CNPJ", [](TNFe& n, auto&) { n.autXML.New()->CNPJCPF = kCNPJInvalido; },
       "323-Rejeição: CNPJ autorizado para download inválido"},

      // ---- items ----
      {777, false, "short NCM", [](TNFe& n, auto&) { Item1(n).Prod.NCM = "6109"; },
       LinhaItem("777-Rejeição: Obrigatória a informação do NCM completo [nItem: ")},
      {725, true, "CFOP not for NFC-e", [](TNFe& n, auto&) { Item1(n).Prod.CFOP = "5949"; },
       LinhaItem("725-Rejeição: NFC-e com CFOP inválido [nItem: ")},
      {725, true, "CFOP that is part of a listed one", [](TNFe& n, auto&) { Item1(n).Prod.CFOP = "510"; },
       LinhaItem("725-Rejeição: NFC-e com CFOP inválido [nItem: ")},
      {774, true, "item out of the total", [](TNFe& n, auto&) { Item1(n).Prod.IndTot = itNaoSomaTotalNFe; },
       LinhaItem("774-Rejeição: NFC-e com indicador de item não participante do total [nItem: "),
       {531, 532, 564, 602, 603, 610}},
      {736, true, "new vehicle", [](TNFe& n, auto&) { Item1(n).Prod.veicProd.chassi = "9BWZZZ377VT004251"; },
       LinhaItem("736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ")},
      {737, true, "medicine", [](TNFe& n, auto&) { Item1(n).Prod.med.New()->cProdANVISA = "1234567890123"; },
       LinhaItem("737-Rejeição: NFC-e com grupo de Medicamentos [nItem: "), {873}},
      {738, true, "weapon", [](TNFe& n, auto&) { Item1(n).Prod.arma.New(); },
       LinhaItem("738-Rejeição: NFC-e com grupo de Armamentos [nItem: ")},
      {348, true, "RECOPI", [](TNFe& n, auto&) { Item1(n).Prod.nRECOPI = "20230916123456789008"; },
       LinhaItem("348-Rejeição: NFC-e com grupo RECOPI [nItem: ")},
      {766, true, "CST 50", [](TNFe& n, auto&) { Item1(n).Imposto.ICMS.CST = cst50; },
       LinhaItem("766-Rejeição: NFC-e com CST 50-Suspensão [nItem: ")},
      {740, true, "CST 51", [](TNFe& n, auto&) { Item1(n).Imposto.ICMS.CST = cst51; },
       LinhaItem("740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ")},
      {741, true, "ICMS shared between states", [](TNFe& n, auto&) { Item1(n).Imposto.ICMS.CST = cstPart90; },
       LinhaItem("741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ")},
      {742, true, "IPI", [](TNFe& n, auto&) { Item1(n).Imposto.IPI.cEnq = "999"; },
       LinhaItem("742-Rejeição: NFC-e com grupo do IPI [nItem: ")},
      {743, true, "import tax", [](TNFe& n, auto&) { Item1(n).Imposto.II.vIOF = 1; },
       LinhaItem("743-Rejeição: NFC-e com grupo do II [nItem: ")},
      {746, true, "PIS-ST", [](TNFe& n, auto&) { Item1(n).Imposto.PISST.qBCProd = 1; },
       LinhaItem("746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ")},
      {749, true, "COFINS-ST", [](TNFe& n, auto&) { Item1(n).Imposto.COFINSST.vAliqProd = 1; },
       LinhaItem("749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ")},
      {856, false, "LPG without starting value", [](TNFe& n, auto&) {
         GLP(Item1(n));
         // Valid LPG except for the starting value.
         Item1(n).Prod.comb.vPart = 0;
       },
       LinhaItem("856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem: ")},
      {528, false, "ICMS of the second item", [](TNFe& n, auto&) {
         TDetCollectionItem& d = teste::AdicionarItem(n, 2);
         d.Imposto.ICMS.vICMS = Currency::Parse("17.98");
         n.Total.ICMSTot.vBC = 200;
         n.Total.ICMSTot.vICMS = Currency::Parse("35.98");
         n.Total.ICMSTot.vProd = 200;
         n.Total.ICMSTot.vPIS = Currency::Parse("3.30");
         n.Total.ICMSTot.vCOFINS = Currency::Parse("15.20");
         n.Total.ICMSTot.vNF = 200;
         // The totals are raised to cover both items, so the only fault left is item 2's ICMS,
         // 17.98, against its base and rate. The line names item 2.
         UmPagamento(n, fpDinheiro, 200);
       },
       LinhaItem("528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ", 2)},
      {625, false, "Manaus free zone without SUFRAMA",
       [](TNFe& n, auto&) { Item1(n).Imposto.ICMS.motDesICMS = mdiSuframa; },
       LinhaItem("625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ")},
      {530, false, "ISSQN without municipal registration", [](TNFe& n, auto&) { Item1(n).Imposto.ISSQN.vAliq = 5; },
       LinhaItem("530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ")},
      {287, false, "ISSQN municipality", [](TNFe& n, auto&) {
         n.Emit.IM = "1234567";
         // The municipal registration is filled so that 530 passes, leaving only the municipality
         // digit.
         Item1(n).Imposto.ISSQN.cMunFG = kSaoPauloDigitoErrado;
       },
       LinhaItem("287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ")},
      {611, false, "GTIN check digit", [](TNFe& n, auto&) { Item1(n).Prod.cEAN = "7891000100104"; },
       LinhaItem("611-Rejeição: GTIN (cEAN) inválido [nItem: "), {882}},
      {882, false, "GTIN prefix", [](TNFe& n, auto&) { Item1(n).Prod.cEAN = "1500000000011"; },
       LinhaItem("882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ")},
      {885, false, "GTIN without the taxable unit's", [](TNFe& n, auto&) { Item1(n).Prod.cEANTrib = "SEM GTIN"; },
       LinhaItem("885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ")},
      {612, false, "taxable unit's GTIN check digit",
       [](TNFe& n, auto&) { Item1(n).Prod.cEANTrib = "7891000100104"; },
       LinhaItem("612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: "), {884}},
      {884, false, "taxable unit's GTIN prefix", [](TNFe& n, auto&) { Item1(n).Prod.cEANTrib = "1500000000011"; },
       LinhaItem("884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ")},
      {886, false, "taxable unit's GTIN alone", [](TNFe& n, auto&) { Item1(n).Prod.cEAN = "SEM GTIN"; },
       LinhaItem("886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ")},
      {889, false, "no GTIN", [](TNFe& n, auto&) {
         Item1(n).Prod.cEAN.clear();
         // Empty GTIN with the taxable unit's "SEM GTIN"; the key is kept so the empty GTIN stays
         // empty.
         Item1(n).Prod.cEANTrib = "SEM GTIN";
       },
       // (not written again: the writer puts "SEM GTIN" in an empty GTIN)
       LinhaItem("889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: "), {}, true},
      {879, false, "non-relevant scale without manufacturer",
       [](TNFe& n, auto&) { Item1(n).Prod.indEscala = ieNaoRelevante; },
       LinhaItem("879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do "
                 "Fabricante [nItem: ")},
      {489, false, "manufacturer's CNPJ", [](TNFe& n, auto&) { Item1(n).Prod.CNPJFab = kCNPJInvalido; },
       LinhaItem("489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ")},
      {854, false, "LPG not in kilograms", [](TNFe& n, auto&) {
         GLP(Item1(n));
         // LPG is taxed in KG; UN fails 854.
         Item1(n).Prod.uTrib = "UN";
       },
       LinhaItem("854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ")},
      {877, false, "made after the issue", [](TNFe& n, auto&) {
         TRastroCollectionItem* r = Item1(n).Prod.rastro.New();
         r->dFab = DateOf(Agora()) + 1;
         // Made the day after processing; the expiry itself is plausible.
         r->dVal = DateOf(Agora()) + 400;
       },
       LinhaItem("877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ")},
      {870, false, "expires before it is made", [](TNFe& n, auto&) {
         TRastroCollectionItem* r = Item1(n).Prod.rastro.New();
         r->dFab = DateOf(Agora()) - 10;
         // Expires ten days before it was made.
         r->dVal = DateOf(Agora()) - 20;
       },
       LinhaItem("870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ")},
      {873, false, "medicine without batch", [](TNFe& n, auto&) {
         // A medicine with no batch data (rastro); the valid case "medicine with batch" adds it.
         Item1(n).Prod.med.New()->cProdANVISA = "1234567890123";
       },
       LinhaItem("873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ")},
      {461, false, "LPG shares on another product", [](TNFe& n, auto&) { Item1(n).Prod.comb.pGNi = 10; },
       LinhaItem("461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto "
                 "diferente de GLP [nItem: ")},
      {855, false, "LPG shares not adding to 100", [](TNFe& n, auto&) {
         GLP(Item1(n));
         // 100 + 0.01 no longer adds to 100.
         Item1(n).Prod.comb.pGNn = Currency::Parse("0.01");
       },
       LinhaItem("855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 "
                 "[nItem: ")},

      // ---- totals ----
      {772, false, "interstate to the issuer's state", [](TNFe& n, auto&) { n.Ide.idDest = doInterestadual; },
       "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"},
      {772, false, "interstate, delivered in the issuer's state", [](TNFe& n, auto&) {
         n.Ide.idDest = doInterestadual;
         // When a delivery place is given, its UF is the destination. SP here matches the issuer;
         // the valid case with delivery in RJ passes.
         n.Entrega.UF = "SP";
       },
       "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"},
      {531, false, "ICMS base", [](TNFe& n, auto&) { n.Total.ICMSTot.vBC = 99; },
       "531-Rejeição: Total da BC ICMS difere do somatório dos itens"},
      {532, false, "ICMS", [](TNFe& n, auto&) { n.Total.ICMSTot.vICMS = 17; },
       "532-Rejeição: Total do ICMS difere do somatório dos itens"},
      {795, false, "ICMS relieved", [](TNFe& n, auto&) { n.Total.ICMSTot.vICMSDeson = 1; },
       "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"},
      {533, false, "ICMS-ST base", [](TNFe& n, auto&) { n.Total.ICMSTot.vBCST = 1; },
       "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"},
      {534, false, "ICMS-ST", [](TNFe& n, auto&) { n.Total.ICMSTot.vST = 1; },
       "534-Rejeição: Total do ICMS-ST difere do somatório dos itens"},
      {564, false, "products, one cent off", [](TNFe& n, auto&) { n.Total.ICMSTot.vProd = Currency::Parse("100.01"); },
       "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
      {535, false, "freight", [](TNFe& n, auto&) { n.Total.ICMSTot.vFrete = 1; },
       "535-Rejeição: Total do Frete difere do somatório dos itens"},
      {536, false, "insurance", [](TNFe& n, auto&) { n.Total.ICMSTot.vSeg = 1; },
       "536-Rejeição: Total do Seguro difere do somatório dos itens"},
      {537, false, "discount", [](TNFe& n, auto&) { n.Total.ICMSTot.vDesc = 1; },
       "537-Rejeição: Total do Desconto difere do somatório dos itens"},
      {601, false, "import tax", [](TNFe& n, auto&) { n.Total.ICMSTot.vII = 1; },
       "601-Rejeição: Total do II difere do somatório dos itens"},
      {538, false, "IPI", [](TNFe& n, auto&) { n.Total.ICMSTot.vIPI = 1; },
       "538-Rejeição: Total do IPI difere do somatório dos itens"},
      {602, false, "PIS", [](TNFe& n, auto&) { n.Total.ICMSTot.vPIS = Currency::Parse("1.66"); },
       "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"},
      {603, false, "COFINS", [](TNFe& n, auto&) { n.Total.ICMSTot.vCOFINS = Currency::Parse("7.59"); },
       "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"},
      {604, false, "other expenses", [](TNFe& n, auto&) { n.Total.ICMSTot.vOutro = 1; },
       "604-Rejeição: Total do vOutro difere do somatório dos itens"},
      {608, false, "PIS of services", [](TNFe& n, auto&) { n.Total.ISSQNtot.vPIS = 1; },
       "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"},
      {609, false, "COFINS of services", [](TNFe& n, auto&) { n.Total.ISSQNtot.vCOFINS = 1; },
       "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN"},
      {861, false, "FCP", [](TNFe& n, auto&) { n.Total.ICMSTot.vFCP = 1; },
       "861-Rejeição: Total do FCP difere do somatório dos itens"},
      {862, false, "FCP-ST", [](TNFe& n, auto&) { n.Total.ICMSTot.vFCPST = 1; },
       "862-Rejeição: Total do FCP ST difere do somatório dos itens"},
      {859, false, "FCP-ST retained", [](TNFe& n, auto&) { n.Total.ICMSTot.vFCPSTRet = 1; },
       "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens"},
      {863, false, "IPI returned", [](TNFe& n, auto&) { n.Total.ICMSTot.vIPIDevol = 1; },
       "863-Rejeição: Total do IPI devolvido difere do somatório dos itens"},
      {610, false, "note total", [](TNFe& n, auto&) { n.Total.ICMSTot.vNF = Currency::Parse("99.99"); },
       "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.", {866}},
      {685, false, "approximate taxes", [](TNFe& n, auto&) { n.Total.ICMSTot.vTotTrib = 1; },
       "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"},

      // ---- payments ----
      {767, true, "NFC-e 3.10 paid short", [](TNFe& n, auto&) {
         n.infNFe.Versao = 3.10;
         // At layout 3.10 an NFC-e paid short fails 767 instead of 865.
         UmPagamento(n, fpDinheiro, 90);
       },
       "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"},
      {899, true, "NFC-e without payment", [](TNFe& n, auto&) {
         n.pag.New()->tPag = fpSemPagamento;
         // An NFC-e whose only entries are two "no payment" ones.
         n.pag.New()->tPag = fpSemPagamento;
       },
       "899-Rejeição: Informado incorretamente o campo meio de pagamento"},
      {865, true, "NFC-e paid short", [](TNFe& n, auto&) { UmPagamento(n, fpDinheiro, 90); },
       "865-Rejeição: Total dos pagamentos menor que o total da nota"},
      {866, false, "paid over without change", [](TNFe& n, auto&) { UmPagamento(n, fpDinheiro, 110); },
       "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota"},
      {869, false, "wrong change", [](TNFe& n, auto&) {
         UmPagamento(n, fpDinheiro, 110);
         // 110 paid on a total of 100 needs change of 10; 5 fails 869.
         n.pag.vTroco = 5;
       },
       "869-Rejeição: Valor do troco incorreto"},
      {871, false, "return paid twice", [](TNFe& n, auto&) {
         n.Ide.finNFe = fnDevolucao;
         n.Ide.NFref.New()->refNFe = kChaveReferenciada;
         UmPagamento(n, fpDinheiro, 60);
         n.pag.New()->tPag = fpSemPagamento;
         TpagCollectionItem* cartao = n.pag.New();
         cartao->tPag = fpCartaoDebito;
         // A return with its reference; cash 60, "no payment" and debit 40. The 871 line is
         // expected twice, since tambem repeats the code.
         cartao->vPag = 40;
       },
       "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento", {871}},
  };
  // Built once and shared by every instantiated case.
  return casos;
}

// Test names and failure messages name the case, not its bytes.
void PrintTo(const CasoRegra& caso, std::ostream* os) { *os << caso.codigo << " " << caso.caso; }

// Name built from the code, "_NFCe_" or "_", and the case text with each non-alphanumeric
// character turned into "_". For example, 701 "layout 3.00" gives "701_layout_3_00". gtest rejects
// repeated names, so case texts sharing a code must differ.
std::string Nome(const ::testing::TestParamInfo<CasoRegra>& info) {
  std::string nome = std::to_string(info.param.codigo) + (info.param.nfce ? "_NFCe_" : "_");
  for (const char c : std::string(info.param.caso)) nome += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return nome;
}

// Clock, configuration and one table case per test.
class RegraQuebrada : public RegrasNFe, public ::testing::WithParamInterface<CasoRegra> {};

TEST_P(RegraQuebrada, DaALinhaDaRegraEApenasAsQueAMudancaTambemQuebra) {
  const CasoRegra& caso = GetParam();
  TNFe nfe;
  NotaValida(nfe, caso.nfce);
  caso.mudar(nfe, conf);
  if (!caso.manterChave) ComporChave(nfe);

  // Prefilled to show that the check replaces the text instead of appending to it.
  std::string erro = "resto de uma execução anterior";
  EXPECT_FALSE(ValidarRegrasdeNegociosNFe(nfe, conf, erro));
  // The header carries the note's number, even when the change altered other fields.
  EXPECT_EQ(erro.rfind(kCabecalho + std::to_string(nfe.Ide.nNF) + "\r\n", 0), 0u) << erro;
  // Framed by CR LFs, so only a whole line matches.
  EXPECT_NE(erro.find("\r\n" + caso.linha + "\r\n"), std::string::npos) << erro;
  std::vector<int> esperados = caso.tambem;
  esperados.push_back(caso.codigo);
  std::sort(esperados.begin(), esperados.end());
  // Every line's code is counted; an extra or missing rule fails here.
  EXPECT_EQ(Codigos(erro), esperados) << erro;

  // The same change through the component's notes collection gives the
  // same text, on the note and in the collection's joined errors.
  TVIZuNFe componente;
  // The component's own configuration, set the same way as the fixture's.
  Configurar(componente.Configuracoes());
  NotaFiscal& nota = *componente.NotasFiscais().Add();
  NotaValida(nota.NFe(), caso.nfce);
  caso.mudar(nota.NFe(), componente.Configuracoes());
  if (!caso.manterChave) ComporChave(nota.NFe());
  EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
  // The note keeps the same text as the free function gave.
  EXPECT_EQ(nota.ErroRegrasdeNegocios(), erro);
  std::string erros;
  EXPECT_FALSE(componente.NotasFiscais().ValidarRegrasdeNegocios(erros));
  // The collection adds one more CR LF after each note's text, leaving a blank line between notes.
  EXPECT_EQ(erros, erro + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Tabela, RegraQuebrada, ::testing::ValuesIn(Casos()), Nome);

// Changes near a rule's limit, or that a rule must tell apart from a
// broken one.
struct CasoValido {
  bool nfce;
  const char* caso;
  Mudanca mudar;
};

const std::vector<CasoValido>& CasosValidos() {
  // Each case must pass with an empty text. Several sit just inside a limit that a breaking case
  // crosses.
  static const std::vector<CasoValido> casos = {
      {false, "as built", [](TNFe&, auto&) {}},
      {true, "as built", [](TNFe&, auto&) {}},
      {false, "issued 4 minutes ahead", [](TNFe& n, auto&) { n.Ide.dEmi = Minutos(4); }},
      {false, "issued 29 days before", [](TNFe& n, auto&) { n.Ide.dEmi = Agora() - 29; }},
      {true, "NFC-e issued 6 minutes before in contingency",
       [](TNFe& n, auto&) {
         n.Ide.dEmi = Minutos(-6);
         // An NFC-e 6 minutes late would fail 704, but not in contingency.
         Contingencia(n, teContingencia, Minutos(-60));
       }},
      {true, "NFC-e issued 4.5 minutes before", [](TNFe& n, auto&) { n.Ide.dEmi = IncSecond(Agora(), -270); }},
      {false, "in SVC-AN contingency",
       [](TNFe& n, TConfiguracoesNFe& c) {
         c.Geral().SetFormaEmissao(teSVCAN);
         // Note and configuration both on SVC-AN, the combination cases 570 and 783 break.
         Contingencia(n, teSVCAN, Minutos(-60));
       }},
      {false, "issued by the tax office: its CNPJ is in the key",
       [](TNFe& n, auto&) {
         n.Ide.procEmi = peAvulsaFisco;
         // A note issued by the tax office, with the office's CNPJ in the Avulsa group.
         n.Avulsa.CNPJ = kOutroCNPJ;
       }},
      {false, "pickup and delivery abroad",
       [](TNFe& n, auto&) {
         n.Retirada.UF = "EX";
         n.Retirada.cMun = 9999999;
         n.Entrega.UF = "EX";
         n.Entrega.cMun = 9999999;
         // 9999999 is the code that rules 513 and 515 require abroad.
         n.Entrega.xMun = "EXTERIOR";
       }},
      {false, "export",
       [](TNFe& n, auto&) {
         n.Ide.idDest = doExterior;
         n.Dest.CNPJCPF.clear();
         n.Dest.idEstrangeiro = "AB123456";
         n.Dest.EnderDest.UF = "EX";
         // An export names the recipient by foreign id and leaves CNPJ and CPF empty.
         n.Dest.EnderDest.cMun = 9999999;
       }},
      {false, "interstate to Rio",
       [](TNFe& n, auto&) {
         n.Ide.idDest = doInterestadual;
         // A recipient in RJ makes the operation truly interstate.
         DestinatarioNoRio(n);
       }},
      {false, "interstate to the issuer's state, delivered in Rio",
       [](TNFe& n, auto&) {
         n.Ide.idDest = doInterestadual;
         n.Entrega.UF = "RJ";
         // The recipient stays in SP, but delivery in RJ makes the destination another state.
         n.Entrega.cMun = kRio;
       }},
      {false, "interstate fuel consumed in Rio",
       [](TNFe& n, auto&) {
         n.Ide.idDest = doInterestadual;
         // The fuel consumption state RJ also counts as a destination other than the issuer's.
         Item1(n).Prod.comb.UFcons = "RJ";
       }},
      {false, "complement of the issuer's note written formatted",
       [](TNFe& n, auto&) {
         n.Ide.finNFe = fnComplementar;
         TRefNF& r = n.Ide.NFref.New()->RefNF;
         r.CNPJ = "11222333000181";
         r.cUF = 35;
         // The referenced note has the issuer's CNPJ and state 35, so 269 and 678 both pass.
         r.nNF = 7;
       }},
      {false, "a service item (NCM 00): its PIS and COFINS go to the ISSQN totals",
       [](TNFe& n, auto&) {
         Item1(n).Prod.NCM = "00";
         TICMSTot& t = n.Total.ICMSTot;
         t.vProd = 0;
         t.vPIS = 0;
         t.vCOFINS = 0;
         n.Total.ISSQNtot.vServ = 100;
         n.Total.ISSQNtot.vPIS = Currency::Parse("1.65");
         // NCM "00" makes the item a service. Its products share is 0, and its PIS 1.65 and COFINS
         // 7.60 go to the ISSQN totals.
         n.Total.ISSQNtot.vCOFINS = Currency::Parse("7.60");
       }},
      // Compared as written: 100.004 is written 100.00.
      {false, "products total that writes as the items' sum",
       [](TNFe& n, auto&) { n.Total.ICMSTot.vProd = Currency::Parse("100.004"); }},
      {false, "vehicle by direct billing: its ICMS-ST stays out of the total",
       [](TNFe& n, auto&) {
         Item1(n).Prod.veicProd.tpOP = toFaturamentoDireto;
         Item1(n).Imposto.ICMS.vICMSST = 10;
         // In direct billing the item's ICMS-ST appears in vST, but vNF stays 100 and 610 passes.
         n.Total.ICMSTot.vST = 10;
       }},
      {false, "PIS-ST and COFINS-ST that make up the total",
       [](TNFe& n, auto&) {
         Item1(n).Imposto.PISST.vPIS = 2;
         Item1(n).Imposto.PISST.indSomaPISST = ispPISSTCompoe;
         Item1(n).Imposto.COFINSST.vCOFINS = 3;
         Item1(n).Imposto.COFINSST.indSomaCOFINSST = iscCOFINSSTCompoe;
         n.Total.ICMSTot.vNF = 105;
         // PIS-ST 2 and COFINS-ST 3 count in the total: 100 + 2 + 3 = 105, paid in full.
         UmPagamento(n, fpDinheiro, 105);
       }},
      {false, "relieved ICMS deducted from the total",
       [](TNFe& n, auto&) {
         Item1(n).Imposto.ICMS.vICMSDeson = 5;
         n.Total.ICMSTot.vICMSDeson = 5;
         n.Total.ICMSTot.vNF = 95;
         // Relief deducted: 100 - 5 = 95, paid in full.
         UmPagamento(n, fpDinheiro, 95);
       }},
      {false, "relieved ICMS not deducted from the total",
       [](TNFe& n, auto&) {
         Item1(n).Imposto.ICMS.vICMSDeson = 5;
         // Relief not deducted, total left at 100; this is accepted too.
         n.Total.ICMSTot.vICMSDeson = 5;
       }},
      {false, "import CFOP: the note total is not recomputed",
       [](TNFe& n, auto&) {
         Item1(n).Prod.CFOP = "3102";
         n.Total.ICMSTot.vNF = 150;
         // With an import CFOP the total 150 is not checked against the items.
         UmPagamento(n, fpDinheiro, 150);
       }},
      {false, "item out of the total",
       [](TNFe& n, auto&) {
         TDetCollectionItem& d = teste::AdicionarItem(n, 2);
         // A second item out of the total leaves the totals of item 1 valid.
         d.Prod.IndTot = itNaoSomaTotalNFe;
       }},
      {false, "instalments that add up",
       [](TNFe& n, auto&) {
         Fatura(n, 100, 10, 90);
         Parcela(n, "001", DateOf(Agora()), 45);
         // 100 - 10 = 90 = 45 + 45. An instalment due on the emission day is accepted, while the
         // day before fails 894.
         Parcela(n, "002", DateOf(Agora()) + 30, 45);
       }},
      {false, "change given back",
       [](TNFe& n, auto&) {
         UmPagamento(n, fpDinheiro, 150);
         // 150 paid on 100 with change 50.
         n.pag.vTroco = 50;
       }},
      {false, "adjustment: no payment rule",
       [](TNFe& n, auto&) {
         n.Ide.finNFe = fnAjuste;
         // An adjustment is exempt from the payment rules, so a payment of 0 passes.
         UmPagamento(n, fpDinheiro, 0);
       }},
      {true, "NFC-e paid over with change",
       [](TNFe& n, auto&) {
         UmPagamento(n, fpDinheiro, 120);
         // 120 paid on 100 with change 20.
         n.pag.vTroco = 20;
       }},
      {false, "medicine with batch",
       [](TNFe& n, auto&) {
         Item1(n).Prod.med.New()->cProdANVISA = "1234567890123";
         TRastroCollectionItem* r = Item1(n).Prod.rastro.New();
         r->dFab = DateOf(Agora()) - 30;
         // Made 30 days before and expiring 300 days after, which rules 873, 877 and 870 all
         // accept.
         r->dVal = DateOf(Agora()) + 300;
       }},
      {false, "LPG", [](TNFe& n, auto&) { GLP(Item1(n)); }},
      {false, "without GTIN",
       [](TNFe& n, auto&) {
         Item1(n).Prod.cEAN = "SEM GTIN";
         // Both GTINs "SEM GTIN" agree, unlike cases 885 and 886.
         Item1(n).Prod.cEANTrib = "SEM GTIN";
       }},
  };
  return casos;
}

TEST_F(RegrasNFe, MudancasQueNaoQuebramRegra) {
  for (const CasoValido& caso : CasosValidos()) {
    SCOPED_TRACE(caso.caso);
    TNFe nfe;
    // Each case gets its own configuration, so its changes don't reach the next case.
    TConfiguracoesNFe c;
    Configurar(c);
    NotaValida(nfe, caso.nfce);
    caso.mudar(nfe, c);
    ComporChave(nfe);
    std::string erro = "resto";
    EXPECT_TRUE(ValidarRegrasdeNegociosNFe(nfe, c, erro));
    EXPECT_EQ(erro, "");
  }
}

// A note whose items carry fractions of a cent: the totals are the exact
// sums of the items' four-decimal values, but the note writes every amount
// with two decimals, and the written items no longer add up to the written
// totals. The check compares what is written, as the authority reads it.
TEST_F(RegrasNFe, ItensEscritosQueNaoSomamOsTotaisSaoRecusados) {
  const struct {
    const char* caso;
    const char *vProd, *vDesc, *vBC, *vICMS;  // each of the two items
    const char* vBCTotal;  // when not the exact sum of the items
    std::vector<int> codigos;
  } casos[] = {
      // 2.5 x 1.99 twice: 4.98 + 4.98 written, 9.95 in the totals.
      {"2 x (2.5 x 1.99)", "4.975", "0", "4.975", "0.90", nullptr, {531, 564, 610}},
      // 3 x 2.00 with a unit discount of 0.165, twice: discounts 0.50 + 0.50
      // written, 0.99 in the total; the note's 11.01 against items worth 11.00.
      {"2 x (3 x 2.00 - 3 x 0.165)", "6.00", "0.495", "5.505", "0.99", nullptr, {531, 537, 610}},
      {"items in cents", "4.98", "0", "4.98", "0.90", nullptr, {}},
      // A total a fraction of a cent off the items' sum is written as it.
      {"total off by a fraction of a cent", "4.98", "0", "4.98", "0.90", "9.9601", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    TNFe nfe;
    NotaValida(nfe, false);
    teste::AdicionarItem(nfe, 2);
    Currency vProd, vDesc, vBC, vICMS;
    // The totals are built as the exact sums of the items' four-decimal values.
    for (int i = 0; i < 2; ++i) {
      TDetCollectionItem& d = *nfe.Det.Items(i);
      d.Prod.vProd = Currency::Parse(c.vProd);
      d.Prod.vDesc = Currency::Parse(c.vDesc);
      d.Imposto.ICMS.vBC = Currency::Parse(c.vBC);
      d.Imposto.ICMS.vICMS = Currency::Parse(c.vICMS);
      // PIS and COFINS are zeroed on the items and in the totals, so rules 602 and 603 stay out.
      d.Imposto.PIS.vPIS = d.Imposto.COFINS.vCOFINS = Currency();
      vProd += d.Prod.vProd;
      vDesc += d.Prod.vDesc;
      vBC += d.Imposto.ICMS.vBC;
      vICMS += d.Imposto.ICMS.vICMS;
    }
    TICMSTot& t = nfe.Total.ICMSTot;
    t.vProd = vProd;
    t.vDesc = vDesc;
    t.vBC = c.vBCTotal ? Currency::Parse(c.vBCTotal) : vBC;
    t.vICMS = vICMS;
    t.vPIS = t.vCOFINS = Currency();
    // With no other charges the note total is products less discount.
    t.vNF = vProd - vDesc;
    // Paid in full, so no payment rule joins the expected codes.
    UmPagamento(nfe, fpDinheiro, t.vNF);
    std::string erro;
    // The check passes exactly when no code is expected.
    EXPECT_EQ(ValidarRegrasdeNegociosNFe(nfe, conf, erro), c.codigos.empty());
    EXPECT_EQ(Codigos(erro), c.codigos) << erro;
  }
}

TEST_F(RegrasNFe, DuasRegrasDaoOCabecalhoEAsDuasLinhasNaOrdemDasRegras) {
  TNFe nfe;
  NotaValida(nfe, false);
  // A new number, shown in the header; the key is composed again below.
  nfe.Ide.nNF = 4567;
  nfe.Dest.xNome.clear();
  nfe.Total.ICMSTot.vTotTrib = 1;
  ComporChave(nfe);
  std::string erro;
  EXPECT_FALSE(ValidarRegrasdeNegociosNFe(nfe, conf, erro));
  // The lines follow the order in which the rules run: 724 comes before 685 although its code is
  // larger.
  EXPECT_EQ(erro,
            "Erro(s) nas Regras de negócios da nota: 4567\r\n"
            "724-Rejeição: NF-e sem o nome do destinatário\r\n"
            "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens\r\n");
  // A new run starts over.
  nfe.Dest.xNome = "JOSE";
  nfe.Total.ICMSTot.vTotTrib = 0;
  // The same string, left over from the failed run, comes back empty on success.
  EXPECT_TRUE(ValidarRegrasdeNegociosNFe(nfe, conf, erro));
  EXPECT_EQ(erro, "");
}

TEST_F(RegrasNFe, AHoraEhADoEstadoConfigurado) {
  TNFe nfe;
  NotaValida(nfe, false);
  teste::TFusoDaTabela fuso;  // the shared setting is put back afterwards
  // Two hours west of the computer's zone the note is issued in the future.
  const int oeste = -MinutosDoFusoLocal(Agora()) + 120;
  // The zone is written as the configuration reads it. For example, a computer at -180 minutes
  // gives 180 + 120 = 300, that is "-05:00".
  const std::string zona = (oeste > 0 ? "-" : "+") + NumeroComDigitos(std::abs(oeste) / 60, 2) + ":" +
                           NumeroComDigitos(std::abs(oeste) % 60, 2);
  conf.WebServices().TimeZoneConf.SetModoDeteccao(tzManual);
  conf.WebServices().TimeZoneConf.SetTimeZoneStr(zona);
  const TParametrosRegrasNFe p = ParametrosRegrasNFe(conf);
  // With the manual zone the check's "now" is two hours behind the fixed clock.
  EXPECT_NEAR(p.Agora, Agora() - 2.0 / 24, 1e-6);
  // The note's wall-clock emission is then about two hours ahead, which breaks only 703.
  EXPECT_EQ(Codigos(ErrosRegrasdeNegocios(nfe, p)), std::vector<int>{703});
}

TEST_F(RegrasNFe, ParametrosVemDaConfiguracao) {
  conf.WebServices().SetUF("MG");
  conf.WebServices().Ambiente = taHomologacao;
  conf.Geral().SetFormaEmissao(teSVCRS);
  const TParametrosRegrasNFe p = ParametrosRegrasNFe(conf);
  // The state code comes from the configured abbreviation (MG is 31).
  EXPECT_EQ(p.UFCodigo, 31);
  EXPECT_EQ(p.Ambiente, taHomologacao);
  EXPECT_EQ(p.FormaEmissao, teSVCRS);
  // With system-zone detection the clock is taken exactly, with no offset.
  EXPECT_EQ(p.Agora, Agora());
}

TEST_F(RegrasNFe, ConferirChaveComCamposOlhaCadaCampoDaChave) {
  TNFe nfe;
  NotaValida(nfe, false);
  ASSERT_TRUE(ConferirChaveComCampos(nfe));
  // Each change alters one field that the key encodes. Two date changes alter the year and the
  // month; the last two cut the ID short or empty it.
  const std::vector<std::function<void(TNFe&)>> mudancas = {
      [](TNFe& n) { n.Ide.cUF = 33; },
      [](TNFe& n) { n.Ide.dEmi = EncodeDateTime(2024, 9, 16, 14, 5, 9); },
      [](TNFe& n) { n.Ide.dEmi = EncodeDateTime(2023, 10, 16, 14, 5, 9); },
      [](TNFe& n) { n.Emit.CNPJCPF = kOutroCNPJ; },
      [](TNFe& n) { n.Ide.modelo = 65; },
      [](TNFe& n) { n.Ide.serie = 2; },
      [](TNFe& n) { n.Ide.nNF = 124; },
      [](TNFe& n) { n.Ide.tpEmis = teContingencia; },
      [](TNFe& n) { n.Ide.cNF = 20230917; },
      [](TNFe& n) { n.infNFe.ID = n.infNFe.ID.substr(0, 30); },
      [](TNFe& n) { n.infNFe.ID.clear(); },
  };
  for (std::size_t i = 0; i < mudancas.size(); ++i) {
    SCOPED_TRACE(i);
    TNFe outra;
    NotaValida(outra, false);
    // The key is not recomposed, so ID and fields disagree.
    mudancas[i](outra);
    EXPECT_FALSE(ConferirChaveComCampos(outra));
  }
  // The check digit is not the key check's business; a formatted id is read
  // by its digits.
  nfe.infNFe.ID.back() = nfe.infNFe.ID.back() == '0' ? '1' : '0';
  EXPECT_TRUE(ConferirChaveComCampos(nfe));
  // "NFe " and the grouping of the formatted key are ignored; only its digits are compared.
  nfe.infNFe.ID = "NFe " + ChaveAcessoFormatada(nfe.infNFe.ID);
  EXPECT_TRUE(ConferirChaveComCampos(nfe));
}

// The collection's check over notes, through the note's check.
struct NotaTeste {
  TNFe nfe;
  std::string erro;
};

// The collection calls the callback for each index and builds its text from the returned texts.
// Each note is validated into its own erro field.
bool ValidarNotas(std::vector<NotaTeste>& notas, const TConfiguracoes& conf, std::string& erros) {
  return ValidarRegrasdeNegociosNotas(
      static_cast<int>(notas.size()),
      [&](int i) {
        ValidarRegrasdeNegociosNFe(notas[static_cast<std::size_t>(i)].nfe, conf,
                                   notas[static_cast<std::size_t>(i)].erro);
        return notas[static_cast<std::size_t>(i)].erro;
      },
      erros);
}

TEST_F(RegrasNFe, ColecaoJuntaOsTextosSemRepetir) {
  std::vector<NotaTeste> notas(4);
  for (NotaTeste& n : notas) NotaValida(n.nfe, false);
  // Notes 0 and 2 keep the number 123 and give the same text, which the collection writes once.
  notas[0].nfe.Dest.xNome.clear();  // note 123, 724
  notas[2].nfe.Dest.xNome.clear();  // the same text again
  notas[3].nfe.Ide.nNF = 124;       // note 124, 685
  notas[3].nfe.Total.ICMSTot.vTotTrib = 1;
  // The new number needs the key composed again, or 502 would join the text.
  ComporChave(notas[3].nfe);

  std::string erros = "resto";
  // The valid note 1 adds nothing. Each text written is followed by one more CR LF.
  EXPECT_FALSE(ValidarNotas(notas, conf, erros));
  EXPECT_EQ(notas[1].erro, "");
  EXPECT_EQ(erros,
            "Erro(s) nas Regras de negócios da nota: 123\r\n"
            "724-Rejeição: NF-e sem o nome do destinatário\r\n\r\n"
            "Erro(s) nas Regras de negócios da nota: 124\r\n"
            "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens\r\n\r\n");

  std::vector<NotaTeste> nenhuma;
  // No notes passes, and the previous text is cleared.
  EXPECT_TRUE(ValidarNotas(nenhuma, conf, erros));
  EXPECT_EQ(erros, "");
  std::vector<NotaTeste> valida(1);
  NotaValida(valida[0].nfe, false);
  EXPECT_TRUE(ValidarNotas(valida, conf, erros));
  EXPECT_EQ(erros, "");
}

// The kitchen-sink document fills every group, so that every rule sees a
// value; its data break these rules, each for the reason given.
TEST_F(RegrasNFe, KitchenSinkQuebraAsRegrasQueSeusDadosQuebram) {
  teste::RelogioKitchenSink relogio;  // checked at its own emission instant
  TNFe nfe;
  // Fills every group, so every rule runs against real values.
  teste::PreencherNFeKitchenSink(nfe);
  ComporChave(nfe);
  std::string erro;
  EXPECT_FALSE(ValidarRegrasdeNegociosNFe(nfe, conf, erro));
  // The expected text lists exactly these rules in the order they run.
  EXPECT_EQ(erro,
            "Erro(s) nas Regras de negócios da nota: 1234\r\n"
            // 12345678 is a forbidden numeric code.
            "897-Rejeição: Código numérico em formato inválido \r\n"
            // Normal emission with a contingency justification and time.
            "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal\r\n"
            // Interstate sale with a vehicle and trailers.
            "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados\r\n"
            // Item 6 is a service taxed by ISSQN: products exclude it (61023.45 - 200).
            "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens\r\n"
            // PIS and COFINS of items 1-5 are 1.65 % and 7.6 % of their vProd (1003.5869
            // and 4622.5822); the service's 3.30 and 15.20 match the ISSQN totals.
            "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS\r\n"
            "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS\r\n"
            // 60823.45 of products + 200 of services + the counted PIS-ST and the
            // taxes, less discount and relief, is 65050.75, not 65016.56.
            "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.\r\n");
}

TEST_F(RegrasNFe, DocumentoVazioOuComValoresExtremosDaLinhasNaoExcecao) {
  TNFe vazio;
  std::string erro;
  // An empty note fails without throwing; its header shows number 0.
  EXPECT_NO_THROW(EXPECT_FALSE(ValidarRegrasdeNegociosNFe(vazio, conf, erro)));
  EXPECT_EQ(erro.rfind(std::string(kCabecalho) + "0\r\n", 0), 0u);

  TNFe nfe;
  NotaValida(nfe, false);
  // Raw 64-bit extremes. Sums over several items and payments exceed the range, and the check must
  // still return false instead of throwing.
  const Currency maximo = Currency::DeBruto(std::numeric_limits<std::int64_t>::max());
  for (int i = 2; i <= 4; ++i) {
    TDetCollectionItem& d = teste::AdicionarItem(nfe, i);
    d.Prod.vProd = maximo;
    d.Imposto.ICMS.vBC = maximo;
    d.Imposto.ICMS.pICMS = maximo;
    d.Imposto.ICMS.vICMSDeson = Currency::DeBruto(std::numeric_limits<std::int64_t>::min());
    d.Imposto.PIS.vPIS = maximo;
  }
  nfe.pag.Items(0)->vPag = maximo;
  // A second payment at the maximum, so the sum of payments exceeds the range too.
  nfe.pag.New()->vPag = maximo;
  nfe.Cobr.Fat.vOrig = Currency::DeBruto(std::numeric_limits<std::int64_t>::min());
  // Invoice values at the two opposite extremes, so vOrig - vDesc exceeds the range.
  nfe.Cobr.Fat.vDesc = maximo;
  EXPECT_NO_THROW(EXPECT_FALSE(ValidarRegrasdeNegociosNFe(nfe, conf, erro)));
}

}  // namespace
}  // namespace vizu
