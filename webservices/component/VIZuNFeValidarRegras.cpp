// Pre-validation of an NF-e against the authority's rejection rules: the
// document rules of every model, then those of the NFC-e or of the NF-e,
// billing, authorised downloaders, items, the totals recomputed from the
// items, and payments, each rule adding its line when broken. Money is
// compared as the note writes it (two decimals), as the authority sees it.
#include "webservices/component/VIZuNFeValidarRegras.h"

#include <array>
#include <charconv>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeConfiguracaoLeitura.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilMath.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "webservices/configuration/VIZuDFeConfiguracoes.h"

namespace vizu {

namespace {

// Checks an NF-e held in memory against the authority's rejection rules and returns the broken
// ones as text. TValidacaoRegras keeps the note and the parameters built by ParametrosRegrasNFe
// (state, environment, emission form and the state's current time) and one fixed reception limit.
// Executar runs the sections in a set order. Item both checks each item and adds it into the sums
// S, so Fechamento's total checks must run after every item. Each broken rule appends one
// CRLF-ended line, and no lines means an empty result. ValidarRegrasdeNegociosNotas merges the
// texts of several notes without repeating one.
constexpr std::string_view kQuebraDeLinha = "\r\n";
constexpr int kCodigoMunicipioExterior = 9999999;
constexpr int kProdutoGLP = 210203001;  // ANP code of LPG

// Money in ten-thousandths, wide enough that no sum of document values
// overflows: the check reports, it never raises.
using Valor = __int128;
// A money value as the note writes it and the authority reads it: two
// decimals, the magnitude rounded half up. Items whose four-decimal values
// add up to the total may not add up once written (2 x 4.975 is 9.95, but
// 4.98 + 4.98 is 9.96), so every sum and total is taken as written.
Valor V(Currency c) {
  // Rounds half up on the magnitude and then puts the sign back, so halves go away from zero. For
  // 4.975 the raw value is 49750, which is 497 hundreds with remainder 50, so 498 hundreds, giving
  // 49800 (4.98); -4.975 gives -49800. The result is always a multiple of 100, a whole cent.
  const Valor bruto = c.Bruto();
  const Valor magnitude = bruto < 0 ? -bruto : bruto;
  const Valor escrito = (magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0)) * 100;
  return bruto < 0 ? -escrito : escrito;
}
// The tolerance of the totals compared with one: 0.009.
constexpr Valor kTolerancia = 90;
// Both sides come from written values, which are whole cents, so a gap of 0.01 (100) already goes
// past the 90 tolerance.
bool Difere(Valor a, Valor b, Valor tolerancia) { return (a > b ? a - b : b - a) > tolerancia; }

// Blank means empty after Aparar, so a field holding only spaces counts as not informed.
bool Vazio(std::string_view s) { return Aparar(s).empty(); }

// The first two digits of the code's decimal text as a number; -1 when
// there are none (a negative code).
int DoisPrimeirosDigitos(int codigo) {
  // Reads the first two characters of the decimal text: 3550308 gives 35, a one-digit code 5 gives
  // 5, and 0 gives 0.
  const std::string texto = std::to_string(codigo).substr(0, 2);
  int valor = -1;
  auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  return erro == std::errc() && fim == texto.data() + texto.size() ? valor : -1;
}

// The numeric code as the key carries it: a code read as zeros is kept
// in the model under a marker.
int CodigoNumerico(const TIde& ide) { return ide.cNF == kCodigoNumericoLidoZero ? 0 : ide.cNF; }

// The document the key is composed with: the fiscal office for a note it
// issues itself, else the issuer.
const std::string& DocumentoDaChave(const TNFe& nfe) {
  return nfe.Avulsa.CNPJ.empty() ? nfe.Emit.CNPJCPF : nfe.Avulsa.CNPJ;
}

// Whether the item's ISSQN group carries any data.
bool TemISSQN(const TISSQN& iss) {
  // Any positive value, a municipality code of 1 or more, or a service list code counts as data;
  // zero or negative values do not.
  return iss.vBC > Currency() || iss.vAliq > Currency() || iss.vISSQN > Currency() || iss.cMunFG >= 1 ||
         !iss.cListServ.empty();
}

bool EhServico(const TDetCollectionItem& det) {
  // An item is a service when its trimmed NCM is "00" or it names a service list code. Services
  // skip the NCM length rule, and their PIS and COFINS go to the ISSQN totals.
  return Aparar(det.Prod.NCM) == "00" || !Vazio(det.Imposto.ISSQN.cListServ);
}

bool CFOPEmLista(std::string_view cfop, std::initializer_list<std::string_view> lista) {
  // Compares only the CFOP's digits with each whole entry, so "5.102" matches "5102" while "510"
  // matches nothing.
  const std::string digitos = SomenteDigitos(cfop);
  for (std::string_view c : lista)
    if (digitos == c) return true;
  return false;
}

// A GTIN written as such (not empty and not "SEM GTIN").
bool GTINInformado(std::string_view gtin) {
  const std::string g = Aparar(gtin);
  return !g.empty() && g != "SEM GTIN";
}

// Item sums of the items that count in the note's total.
struct TSomasItens {
  // Each sum is built from written values (V), so it matches what the authority adds up from the
  // XML.
  Valor vTotTrib = 0, vBC = 0, vICMS = 0, vICMSDeson = 0, vBCST = 0, vICMSST = 0, vProd = 0;
  Valor vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0, vII = 0, vIPI = 0;
  Valor vPIS = 0, vCOFINS = 0, vPISServico = 0, vCOFINSServico = 0, vPISST = 0, vCOFINSST = 0;
  Valor vFCP = 0, vFCPST = 0, vFCPSTRet = 0, vIPIDevol = 0;
  // The three flags are set from every item, including items left out of the total.
  bool veiculoFaturamentoDireto = false;  // a new vehicle sold by direct billing
  bool cfopImportacao = false;            // an item's CFOP begins with "3"
  bool combustivelOutraUF = false;        // fuel consumed outside the issuer's state
};

class TValidacaoRegras {
 public:
  // L is fixed once from P.Agora, so every date rule compares against the same instant. N, P and
  // ufEmit are references, so the validator must not outlive the note or the parameters.
  TValidacaoRegras(const TNFe& nfe, const TParametrosRegrasNFe& p)
      : N(nfe),
        P(p),
        L(IncMinute(p.Agora, 5)),
        versao4(static_cast<double>(nfe.infNFe.Versao) >= 4),
        modelo65(nfe.Ide.modelo == 65),
        ufEmit(nfe.Emit.EnderEmit.UF),
        codigoUFEmit(SiglaUFParaCodigoIBGE(nfe.Emit.EnderEmit.UF)) {}

  // The sections run in this order because Item fills S and Fechamento reads it. Billing is
  // checked only for model 55 at version 4 with a normal or complementary purpose. The result is a
  // header naming nNF followed by the lines, or an empty string when no rule broke.
  std::string Executar() {
    DocumentoTodosModelos();
    if (modelo65)
      DocumentoNFCe();
    else if (N.Ide.modelo == 55)
      DocumentoNFe();
    if (N.Ide.modelo == 55 && versao4 && (N.Ide.finNFe == fnNormal || N.Ide.finNFe == fnComplementar)) Cobranca();
    AutorizadosDownload();
    for (int i = 0; i < N.Det.Count(); ++i) Item(*N.Det.Items(i));
    Fechamento();
    Pagamentos();
    if (linhas.empty()) return {};
    return "Erro(s) nas Regras de negócios da nota: " + std::to_string(N.Ide.nNF) + std::string(kQuebraDeLinha) + linhas;
  }

 private:
  // Appends the message and a CRLF only when the rule is broken. Lines keep the order in which the
  // rules run, and the same message can appear more than once, such as once per payment.
  void Regra(bool quebrada, std::string_view mensagem) {
    if (!quebrada) return;
    linhas += mensagem;
    linhas += kQuebraDeLinha;
  }
  // Item messages end with "[nItem: ", which this closes with the item number and "]": item 3
  // gives "...[nItem: 3]".
  void RegraItem(bool quebrada, std::string_view mensagem, const TDetCollectionItem& det) {
    if (!quebrada) return;
    linhas += mensagem;
    linhas += std::to_string(det.Prod.nItem) + "]";
    linhas += kQuebraDeLinha;
  }

  bool EmContingenciaSVC(TfscTipoEmissao t) const { return t == teSVCAN || t == teSVCRS; }

  // 513/276/277 and 515/278/279: the pickup and delivery places.
  void Local(const TLocalNFe& local, std::string_view m9999999, std::string_view mDigito, std::string_view mUF) {
    // A foreign place ("EX") must use municipality 9999999, whose leading digits are then 99. A
    // domestic place with a municipality name must have a valid code, and its first two digits
    // must equal its state's code, as with UF SP, code 35, and cMun 3550308. An empty UF or a zero
    // code skips the state comparison.
    Regra(local.UF == "EX" && local.cMun != kCodigoMunicipioExterior, m9999999);
    Regra(local.UF != "EX" && !local.xMun.empty() && !CodigoMunicipioValido(local.cMun), mDigito);
    const int esperado = local.UF == "EX" ? 99 : SiglaUFParaCodigoIBGE(local.UF);
    Regra(!local.UF.empty() && local.cMun > 0 && DoisPrimeirosDigitos(local.cMun) != esperado, mUF);
  }

  void DocumentoTodosModelos() {
    const TIde& ide = N.Ide;
    const TEmit& emit = N.Emit;
    // Versions are compared as doubles, so 3.10 and 4.00 pass and anything below 3.1 fails.
    Regra(static_cast<double>(N.infNFe.Versao) < 3.1, "701-Rejeição: Versão inválida");
    Regra(!ConferirChaveComCampos(N),
          "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos "
          "correspondentes");
    // The numeric code is checked against the note number with a length of 8; the marker for a
    // code read as zeros counts as 0 here, as it does in the key.
    Regra(!CodigoNumericoPermitido(CodigoNumerico(ide), ide.nNF, 8),
          "897-Rejeição: Código numérico em formato inválido ");
    // By its first two digits, the issuer's municipality must lie in the authorising state
    // configured in P.UFCodigo.
    Regra(DoisPrimeirosDigitos(emit.EnderEmit.cMun) != P.UFCodigo,
          "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    // Emission may not be later than L, which already allows five minutes past the current time.
    Regra(ide.dEmi > L, "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
    Regra(L - ide.dEmi > 30, "228-Rejeição: Data de Emissão muito atrasada");
    Regra(!ChaveAcessoValida(N.infNFe.ID), "253-Rejeição: Digito Verificador da chave de acesso composta inválida");
    Regra(!CodigoMunicipioValido(ide.cMunFG), "270-Rejeição: Código Município do Fato Gerador: dígito inválido");
    Regra(DoisPrimeirosDigitos(ide.cMunFG) != codigoUFEmit,
          "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente");
    // Rules 570, 571 and 713 tie the note's emission type to the configured emission form: a
    // contingency type needs a matching configured contingency, and a configured contingency needs
    // the matching type.
    Regra((ide.tpEmis == teSCAN || EmContingenciaSVC(ide.tpEmis)) && P.FormaEmissao == teNormal,
          "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC");
    Regra(P.FormaEmissao == teSCAN && ide.tpEmis != teSCAN,
          "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN");
    Regra(EmContingenciaSVC(P.FormaEmissao) && !EmContingenciaSVC(ide.tpEmis),
          "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada");
    Regra(P.Ambiente != ide.tpAmb,
          "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e "
          "difere do ambiente do Web Service)");
    Regra((ide.procEmi == peAvulsaFisco || ide.procEmi == peAvulsaContribuinte) && ide.tpEmis != teNormal,
          "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido");
    // A normal emission must carry neither a justification nor a contingency date; a dhCont of 0
    // means none was set.
    Regra(ide.tpEmis == teNormal && (!ide.xJust.empty() || ide.dhCont != 0),
          "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal");
    Regra((ide.tpEmis == teContingencia || ide.tpEmis == teFSDA || ide.tpEmis == teOffLine) && ide.xJust.empty(),
          "557-A Justificativa de entrada em contingência deve ser informada");
    Regra(ide.dhCont > L, "558-Rejeição: Data de entrada em contingência posterior a data de recebimento");
    // A zero dhCont means not set, so only a date that was set is checked for being too old.
    Regra(ide.dhCont > 0 && L - ide.dhCont > 30, "569-Rejeição: Data de entrada em contingência muito atrasada");
    Regra(!CNPJouCPFValido(emit.CNPJCPF), "207-Rejeição: CNPJ do emitente inválido");
    Regra(!CodigoMunicipioValido(emit.EnderEmit.cMun), "272-Rejeição: Código Município do Emitente: dígito inválido");
    Regra(DoisPrimeirosDigitos(emit.EnderEmit.cMun) != codigoUFEmit,
          "273-Rejeição: Código Município do Emitente: difere da UF do emitente");
    Regra(emit.IE.empty(), "229-Rejeição: IE do emitente não informada");
    Regra(!InscricaoEstadualValida(emit.IE, ufEmit), "209-Rejeição: IE do emitente inválida ");
    // Only a recipient document of more than 13 digits is checked here, as a CNPJ; CPFs are
    // checked in DocumentoNFe.
    Regra(SomenteDigitos(Aparar(N.Dest.CNPJCPF)).size() > 13 && !CNPJValido(N.Dest.CNPJCPF),
          "208-Rejeição: CNPJ do destinatário inválido");
    Local(N.Retirada,
          "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
          "276-Rejeição: Código Município do Local de Retirada: dígito inválido",
          "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada");
    Local(N.Entrega, "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
          "278-Rejeição: Código Município do Local de Entrega: dígito inválido",
          "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega");

    const TTransporta& transp = N.Transp.Transporta;
    const std::string docTransp = Aparar(transp.CNPJCPF);
    const std::size_t digitosTransp = SomenteDigitos(docTransp).size();
    // The transporter's document type is chosen by its digit count: more than 13 digits is a CNPJ,
    // and up to 11 is a CPF.
    Regra(!docTransp.empty() && digitosTransp > 13 && !CNPJValido(docTransp),
          "542-Rejeição: CNPJ do Transportador inválido");
    Regra(!docTransp.empty() && digitosTransp <= 11 && !CPFValido(docTransp),
          "543-Rejeição: CPF do Transportador inválido");
    const std::string ieTransp = Aparar(transp.IE);
    // An IE given for the transporter needs the transporter's UF, and the IE is validated against
    // that UF.
    Regra(!ieTransp.empty() && Vazio(transp.UF), "559-Rejeição: UF do Transportador não informada");
    Regra(!ieTransp.empty() && !InscricaoEstadualValida(ieTransp, transp.UF),
          "544-Rejeição: IE do Transportador inválida");
  }

  // A vehicle counts as informed when its plate, UF or RNTC is not blank.
  bool VeiculoInformado() const {
    const TveicTransp& v = N.Transp.veicTransp;
    return !Vazio(v.placa) || !Vazio(v.UF) || !Vazio(v.RNTC);
  }

  // Model 65 rules: a consumer sale that is internal and either in person or home-delivered, with
  // no transport, billing, purchase or cane groups. Home delivery instead requires a transporter
  // and an address.
  void DocumentoNFCe() {
    const TIde& ide = N.Ide;
    const bool entregaDomicilio = ide.indPres == pcEntregaDomicilio;
    const TTransporta& transp = N.Transp.Transporta;
    // For normal, SCAN and SVC emission, a time more than ten minutes before L is late. With Agora
    // at 12:00, L is 12:05, and anything before 11:55 breaks rule 704; other emission types are
    // exempt.
    Regra(ide.dEmi < IncMinute(L, -10) &&
              (ide.tpEmis == teNormal || ide.tpEmis == teSCAN || EmContingenciaSVC(ide.tpEmis)),
          "704-Rejeição: NFC-e com Data-Hora de emissão atrasada");
    Regra(ide.dSaiEnt != 0, "705-Rejeição: NFC-e com data de entrada/saída");
    Regra(ide.tpNF == tnEntrada, "706-Rejeição: NFC-e para operação de entrada");
    Regra(ide.idDest != doInterna, "707-NFC-e para operação interestadual ou com o exterior");
    Regra(ide.tpImp != tiNFCe && ide.tpImp != tiMsgEletronica, "709-Rejeição: NFC-e com formato de DANFE inválido");
    // States that do not accept the off-line contingency.
    Regra(ide.tpEmis == teOffLine && ufEmit == "SP", "712-Rejeição: NF-e com contingência off-line");
    Regra(ide.tpEmis == teSCAN, "782-Rejeição: NFC-e não é autorizada pelo SCAN");
    Regra(EmContingenciaSVC(ide.tpEmis), "783-Rejeição: NFC-e não é autorizada pela SVC");
    Regra(ide.finNFe != fnNormal, "715-Rejeição: Rejeição: NFC-e com finalidade inválida");
    Regra(ide.indFinal == cfNao, "716-Rejeição: NFC-e em operação não destinada a consumidor final");
    Regra(ide.indPres != pcPresencial && !entregaDomicilio, "717-Rejeição: NFC-e em operação não presencial");
    // States that refuse home delivery: a placeholder that matches none.
    Regra(entregaDomicilio && ufEmit == "XX", "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF");
    Regra(ide.NFref.Count() > 0, "708-Rejeição: NFC-e não pode referenciar documento fiscal");
    Regra(!Vazio(N.Emit.IEST), "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário");
    // Either the delivery place's street or the recipient's address street is enough for the
    // home-delivery address.
    Regra(entregaDomicilio && Vazio(N.Entrega.xLgr) && Vazio(N.Dest.EnderDest.xLgr),
          "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário");
    Regra(N.Dest.indIEDest != inNaoContribuinte, "789-Rejeição: NFC-e para destinatário contribuinte de ICMS");
    Regra(!Vazio(N.Dest.IE), "729-Rejeição: NFC-e com informação da IE do destinatário");
    Regra(!Vazio(N.Dest.ISUF), "730-Rejeição: NFC-e com Inscrição Suframa");
    // Freight and transporter data are allowed only for home delivery, which in turn requires the
    // transporter's document and name.
    Regra(N.Transp.modFrete != mfSemFrete && !entregaDomicilio, "753-Rejeição: NFC-e com Frete");
    Regra(!entregaDomicilio && (!Vazio(transp.CNPJCPF) || !Vazio(transp.xNome) || !Vazio(transp.IE) ||
                                !Vazio(transp.xEnder) || !Vazio(transp.xMun) || !Vazio(transp.UF)),
          "754-Rejeição: NFC-e com dados do Transportador");
    Regra(entregaDomicilio && (Vazio(transp.CNPJCPF) || Vazio(transp.xNome)),
          "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador");
    const TretTransp& ret = N.Transp.retTransp;
    Regra(ret.vServ > Currency() || ret.vBCRet > Currency() || ret.pICMSRet > Currency() ||
              ret.vICMSRet > Currency() || !Vazio(ret.CFOP) || ret.cMunFG > 0,
          "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte");
    Regra(VeiculoInformado(), "756-Rejeição: NFC-e com dados do veículo de Transporte");
    Regra(N.Transp.Reboque.Count() > 0, "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte");
    Regra(!Vazio(N.Transp.vagao), "758-Rejeição: NFC-e com dados do Vagão de Transporte");
    Regra(!Vazio(N.Transp.balsa), "759-Rejeição: NFC-e com dados da Balsa de Transporte");
    const TFat& fat = N.Cobr.Fat;
    Regra(!Vazio(fat.nFat) || fat.vOrig > Currency() || fat.vDesc > Currency() || fat.vLiq > Currency() ||
              N.Cobr.Dup.Count() > 0,
          "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)");
    Regra(N.pag.Count() == 0, "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento");
    Regra(!Vazio(N.compra.xNEmp) || !Vazio(N.compra.xPed) || !Vazio(N.compra.xCont),
          "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)");
    Regra(!Vazio(N.cana.safra) || !Vazio(N.cana.ref) || N.cana.fordia.Count() > 0 || N.cana.deduc.Count() > 0,
          "763-Rejeição: NFC-e com dados de aquisição de Cana");
  }

  void DocumentoNFe() {
    const TIde& ide = N.Ide;
    const TDest& dest = N.Dest;
    const std::string& ufDest = dest.EnderDest.UF;
    // A zero dSaiEnt means not set. Rule 504 cannot fire for it because 0 minus L is negative, and
    // rules 505 and 506 test for it explicitly.
    Regra(ide.dSaiEnt - L > 30, "504-Rejeição: Data de Entrada/Saída posterior ao permitido");
    Regra(ide.dSaiEnt != 0 && L - ide.dSaiEnt > 30, "505-Rejeição: Data de Entrada/Saída anterior ao permitido");
    Regra(ide.dSaiEnt != 0 && ide.dSaiEnt < ide.dEmi, "506-Rejeição: Data de Saída menor que a Data de Emissão");
    Regra(ide.tpImp == tiNFCe || ide.tpImp == tiMsgEletronica, "710-Rejeição: NF-e com formato de DANFE inválido");
    Regra(ide.tpEmis == teOffLine, "711-Rejeição: NF-e com contingência off-line");
    // A complementary note must reference exactly one document, and only then are that reference's
    // issuer and state compared.
    if (ide.finNFe == fnComplementar) {
      Regra(ide.NFref.Count() == 0, "254-Rejeição: NF-e complementar não possui NF referenciada");
      Regra(ide.NFref.Count() > 1, "255-Rejeição: NF-e complementar possui mais de uma NF referenciada");
      if (ide.NFref.Count() == 1) {
        const TNFrefCollectionItem& ref = *ide.NFref.Items(0);
        // Tax ids compare by their digits: either side may be written formatted.
        const std::string emitente = SomenteDigitos(N.Emit.CNPJCPF);
        // A referenced NF-e's CNPJ takes precedence. Without one, the producer note's CNPJ or CPF
        // is compared instead, and when neither is set the rule holds.
        Regra(!ref.RefNF.CNPJ.empty() ? SomenteDigitos(ref.RefNF.CNPJ) != emitente
                                      : !ref.RefNFP.CNPJCPF.empty() && SomenteDigitos(ref.RefNFP.CNPJCPF) != emitente,
              "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada");
        // The state is taken the same way, from whichever reference has a number above 0, the
        // NF-e's first.
        Regra(
            ref.RefNF.nNF > 0 ? ref.RefNF.cUF != codigoUFEmit : ref.RefNFP.nNF > 0 && ref.RefNFP.cUF != codigoUFEmit,
            "678-Rejeição: NF referenciada com UF diferente da NF-e complementar");
      }
    }
    Regra(ide.finNFe == fnDevolucao && ide.NFref.Count() == 0,
          "321-Rejeição: NF-e devolução não possui NF referenciada");
    Regra(ide.indPres == pcEntregaDomicilio, "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio");
    const std::string digitosDest = SomenteDigitos(Aparar(dest.CNPJCPF));
    // A recipient document of 1 to 11 digits is taken as a CPF; an empty one is not checked.
    Regra(!digitosDest.empty() && digitosDest.size() <= 11 && !CPFValido(dest.CNPJCPF),
          "237-Rejeição: CPF do destinatário inválido");
    Regra(ide.idDest == doInterestadual && Vazio(dest.CNPJCPF),
          "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF");
    Regra(ide.idDest == doInterna && !Vazio(dest.idEstrangeiro) && ide.indFinal != cfConsumidorFinal,
          "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final");
    Regra(Vazio(dest.xNome), "724-Rejeição: NF-e sem o nome do destinatário");
    Regra(Vazio(dest.EnderDest.xLgr), "726-Rejeição: NF-e sem a informação de endereço do destinatário");
    Regra(ufDest == "EX" && dest.EnderDest.cMun != kCodigoMunicipioExterior,
          "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior");
    Regra(ide.idDest == doExterior && ufDest != "EX", "727-Rejeição: Operação com Exterior e UF diferente de EX");
    Regra(ide.idDest == doInterestadual && ufDest == "EX",
          "771-Rejeição: Operação Interestadual e UF de destino com EX");
    // An internal operation may have a destination in another state only when the buyer is
    // present.
    Regra(ide.idDest == doInterna && ufDest != ufEmit && ide.indPres != pcPresencial,
          "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial");
    Regra(ide.idDest == doExterior && dest.indIEDest != inNaoContribuinte,
          "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS");
    // The payment group is forbidden before version 4 and required from version 4 on.
    Regra(!versao4 && N.pag.Count() > 0, "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento");
    Regra(versao4 && N.pag.Count() == 0, "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento");
    Regra(versao4 && ide.indPres == pcPresencialForaEstabelecimento && ide.NFref.Count() == 0,
          "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
          "referenciada");
    Regra(versao4 && ide.idDest == doInterestadual && (VeiculoInformado() || N.Transp.Reboque.Count() > 0),
          "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados");
  }

  void Cobranca() {
    const TFat& fat = N.Cobr.Fat;
    // Net value is checked on written values: a vOrig of 100.00 minus a vDesc of 10.00 expects a
    // vLiq of 90.00.
    const Valor liquidoEsperado = V(fat.vOrig) - V(fat.vDesc);
    Regra(fat.vOrig < fat.vDesc, "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura");
    Regra(V(fat.vLiq) != liquidoEsperado,
          "896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto");
    const TDateTime dataEmissao = DateOf(N.Ide.dEmi);
    // Because anterior starts at the emission date, the first installment is checked against the
    // emission day by both rules 894 and 867, and each later one against the previous due date.
    // DateOf drops the emission's time of day.
    TDateTime anterior = dataEmissao;
    Valor somaParcelas = 0;
    for (int i = 0; i < N.Cobr.Dup.Count(); ++i) {
      const TDupCollectionItem& dup = *N.Cobr.Dup.Items(i);
      Regra(dup.nDup.empty(), "857-Rejeição: Número da parcela inválido ou não informado");
      Regra(dataEmissao > dup.dVenc,
            "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão");
      Regra(anterior > dup.dVenc,
            "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da "
            "parcela anterior");
      anterior = dup.dVenc;
      somaParcelas += V(dup.vDup);
    }
    // With installments present, rule 872 breaks when their sum is below the expected net or below
    // a positive vLiq. With a vLiq of 90.00, installments of 50 + 30 break it and 50 + 40 do not.
    Regra(N.Cobr.Dup.Count() > 0 &&
              ((fat.vLiq > Currency() && V(fat.vLiq) > somaParcelas) || somaParcelas < liquidoEsperado),
          "872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura");
  }

  void AutorizadosDownload() {
    // Each authorised document is taken as a CPF up to 11 digits and as a CNPJ above that, and
    // each invalid entry adds its own line.
    for (int i = 0; i < N.autXML.Count(); ++i) {
      const std::string& doc = N.autXML.Items(i)->CNPJCPF;
      const std::size_t digitos = SomenteDigitos(Aparar(doc)).size();
      Regra(digitos <= 11 && !CPFValido(doc), "325-Rejeição: CPF autorizado para download inválido");
      Regra(digitos > 11 && !CNPJValido(doc), "323-Rejeição: CNPJ autorizado para download inválido");
    }
  }

  // Runs the item rules and then always adds the item into S through Somar, whichever rules broke.
  void Item(const TDetCollectionItem& det) {
    const TProd& prod = det.Prod;
    const TImposto& imp = det.Imposto;
    const TICMS& icms = imp.ICMS;
    const bool servico = EhServico(det);
    // A CFOP starting with 3 marks an import: NFC-e forbids it (rule 743), and any such item
    // exempts the whole note from total check 610.
    const bool cfop3 = Aparar(prod.CFOP).starts_with('3');

    // Services may carry a short NCM such as "00"; goods need eight characters.
    RegraItem(!servico && TamanhoTexto(Aparar(prod.NCM)) < 8,
              "777-Rejeição: Obrigatória a informação do NCM completo [nItem: ", det);
    if (modelo65) {
      // The CFOP must be one of these codes, whole: a part of one is no code.
      RegraItem(!CFOPEmLista(prod.CFOP, {"5101", "5102", "5103", "5104", "5115", "5405", "5656", "5667", "5933"}),
                "725-Rejeição: NFC-e com CFOP inválido [nItem: ", det);
      RegraItem(prod.IndTot == itNaoSomaTotalNFe,
                "774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ", det);
      RegraItem(!prod.veicProd.chassi.empty(), "736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ", det);
      RegraItem(prod.med.Count() > 0, "737-Rejeição: NFC-e com grupo de Medicamentos [nItem: ", det);
      RegraItem(prod.arma.Count() > 0, "738-Rejeição: NFC-e com grupo de Armamentos [nItem: ", det);
      RegraItem(!prod.nRECOPI.empty(), "348-Rejeição: NFC-e com grupo RECOPI [nItem: ", det);
      RegraItem(icms.CST == cst50, "766-Rejeição: NFC-e com CST 50-Suspensão [nItem: ", det);
      RegraItem(icms.CST == cst51, "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ", det);
      RegraItem(icms.CST == cstPart10 || icms.CST == cstPart90,
                "741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ", det);
      const TIPI& ipi = imp.IPI;
      RegraItem(!ipi.cEnq.empty() || !ipi.vBC.EhZero() || !ipi.qUnid.EhZero() || !ipi.vUnid.EhZero() ||
                    !ipi.pIPI.EhZero() || !ipi.vIPI.EhZero(),
                "742-Rejeição: NFC-e com grupo do IPI [nItem: ", det);
      const TII& ii = imp.II;
      RegraItem(
          ii.vBc > Currency() || ii.vDespAdu > Currency() || ii.vII > Currency() || ii.vIOF > Currency() || cfop3,
          "743-Rejeição: NFC-e com grupo do II [nItem: ", det);
      const TPISST& pisst = imp.PISST;
      RegraItem(pisst.vBc > Currency() || pisst.pPis > Currency() || pisst.qBCProd > Currency() ||
                    pisst.vAliqProd > Currency() || pisst.vPIS > Currency(),
                "746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ", det);
      const TCOFINSST& cofinsst = imp.COFINSST;
      RegraItem(cofinsst.vBC > Currency() || cofinsst.pCOFINS > Currency() || cofinsst.qBCProd > Currency() ||
                    cofinsst.vAliqProd > Currency() || cofinsst.vCOFINS > Currency(),
                "749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ", det);
    }
    const TComb& comb = prod.comb;
    const bool glp = comb.cProdANP == kProdutoGLP;
    RegraItem(N.Ide.modelo == 55 && versao4 && glp && comb.vPart <= Currency(),
              "856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem: ", det);
    // ICMS must equal the base times the rate over 100, within 0.01, checked only for
    // normal-purpose notes with CST 00, 10, 20 or 70. A vBC of 100.00 at 18% expects 18.00.
    RegraItem((icms.CST == cst00 || icms.CST == cst10 || icms.CST == cst20 || icms.CST == cst70) &&
                  N.Ide.finNFe == fnNormal &&
                  CompararComTolerancia(icms.pICMS.ToDouble() * icms.vBC.ToDouble() / 100, icms.vICMS.ToDouble(),
                                        0.01) != 0,
              "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ", det);
    RegraItem(icms.motDesICMS == mdiSuframa && N.Dest.ISUF.empty(),
              "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ", det);
    RegraItem(N.Emit.IM.empty() && TemISSQN(imp.ISSQN),
              "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ", det);
    RegraItem(imp.ISSQN.cMunFG > 0 && !CodigoMunicipioValido(imp.ISSQN.cMunFG),
              "287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ", det);
    // Version 4 GTIN rules: cEAN and cEANTrib must be either both given or both absent, and each
    // one given must be valid with a valid prefix. "SEM GTIN" counts as not given, yet it
    // satisfies rule 889, which only needs the field to be non-blank.
    if (versao4) {
      if (GTINInformado(prod.cEAN)) {
        RegraItem(!GTINValido(prod.cEAN), "611-Rejeição: GTIN (cEAN) inválido [nItem: ", det);
        RegraItem(!PrefixoGTINValido(prod.cEAN), "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ", det);
        RegraItem(!GTINInformado(prod.cEANTrib),
                  "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ", det);
      }
      if (GTINInformado(prod.cEANTrib)) {
        RegraItem(!GTINValido(prod.cEANTrib),
                  "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ", det);
        RegraItem(!PrefixoGTINValido(prod.cEANTrib),
                  "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ", det);
        RegraItem(!GTINInformado(prod.cEAN),
                  "886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ", det);
      }
      RegraItem(Vazio(prod.cEAN), "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ", det);
      RegraItem(prod.indEscala == ieNaoRelevante && prod.CNPJFab.empty(),
                "879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do "
                "Fabricante [nItem: ",
                det);
      RegraItem(!prod.CNPJFab.empty() && !CNPJValido(prod.CNPJFab),
                "489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ", det);
      // A GLP item must be taxed in KG, compared after trimming and ASCII upper-casing, so " kg "
      // passes.
      RegraItem(glp && MaiusculasASCII(Aparar(prod.uTrib)) != "KG",
                "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ", det);
      // Each lot must be made on or before the emission and must expire on or after the day it was
      // made.
      for (int i = 0; i < prod.rastro.Count(); ++i) {
        const TRastroCollectionItem& r = *prod.rastro.Items(i);
        RegraItem(N.Ide.dEmi < r.dFab,
                  "877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ", det);
        RegraItem(r.dVal < r.dFab,
                  "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ", det);
      }
      for (int i = 0; i < prod.med.Count(); ++i) {
        // A medicine with an ANVISA code needs traceability lots on a normal outgoing sale that is
        // neither by internet nor by telephone and whose CFOP is none of those listed. Each such
        // medicine adds its own line.
        RegraItem(
            !prod.med.Items(i)->cProdANVISA.empty() && prod.rastro.Count() == 0 && N.Ide.finNFe == fnNormal &&
                N.Ide.indPres != pcInternet && N.Ide.indPres != pcTeleatendimento &&
                !CFOPEmLista(prod.CFOP, {"5922", "6922", "5118", "6118", "5119", "6119", "5120", "6120"}) &&
                N.Ide.tpNF == tnSaida,
            "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ", det);
      }
      RegraItem(!glp && (comb.pGLP > Currency() || comb.pGNn > Currency() || comb.pGNi > Currency()),
                "461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente "
                "de GLP [nItem: ",
                det);
      // The three GLP percentages are added as Currency and must total exactly 100, such as 60 +
      // 25 + 15.
      RegraItem(glp && comb.pGLP + comb.pGNn + comb.pGNi != Currency(100),
                "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 "
                "[nItem: ",
                det);
    }
    Somar(det, servico, cfop3);
  }

  void Somar(const TDetCollectionItem& det, bool servico, bool cfop3) {
    const TProd& prod = det.Prod;
    const TImposto& imp = det.Imposto;
    // The flags are taken before the IndTot test, so an item outside the total still marks direct
    // billing, import or out-of-state fuel; only items that count in the total feed the values.
    if (prod.veicProd.tpOP == toFaturamentoDireto) S.veiculoFaturamentoDireto = true;
    if (cfop3) S.cfopImportacao = true;
    if (!prod.comb.UFcons.empty() && prod.comb.UFcons != ufEmit) S.combustivelOutraUF = true;
    if (prod.IndTot != itSomaTotalNFe) return;
    S.vTotTrib += V(imp.vTotTrib);
    S.vBC += V(imp.ICMS.vBC);
    S.vICMS += V(imp.ICMS.vICMS);
    S.vICMSDeson += V(imp.ICMS.vICMSDeson);
    S.vBCST += V(imp.ICMS.vBCST);
    S.vICMSST += V(imp.ICMS.vICMSST);
    // Service items add to vProd only in an adjustment note; otherwise they stay out of the
    // products total.
    if (!servico || N.Ide.finNFe == fnAjuste) S.vProd += V(prod.vProd);
    S.vFrete += V(prod.vFrete);
    S.vSeg += V(prod.vSeg);
    S.vDesc += V(prod.vDesc);
    S.vOutro += V(prod.vOutro);
    S.vII += V(imp.II.vII);
    // The PIS and COFINS that follow go to the ISSQN sums for services and to the ICMS sums for
    // everything else.
    S.vIPI += V(imp.IPI.vIPI);
    (servico ? S.vPISServico : S.vPIS) += V(imp.PIS.vPIS);
    (servico ? S.vCOFINSServico : S.vCOFINS) += V(imp.COFINS.vCOFINS);
    // PIS-ST and COFINS-ST count only when the item flags them as part of the total.
    if (imp.PISST.indSomaPISST == ispPISSTCompoe) S.vPISST += V(imp.PISST.vPIS);
    if (imp.COFINSST.indSomaCOFINSST == iscCOFINSSTCompoe) S.vCOFINSST += V(imp.COFINSST.vCOFINS);
    S.vFCP += V(imp.ICMS.vFCP);
    S.vFCPST += V(imp.ICMS.vFCPST);
    S.vFCPSTRet += V(imp.ICMS.vFCPSTRet);
    S.vIPIDevol += V(det.vIPIDevol);
  }

  void Fechamento() {
    const TICMSTot& t = N.Total.ICMSTot;
    const TDest& dest = N.Dest;
    // With no delivery place, the goods go to the recipient's state.
    const std::string ufEntrega = Aparar(N.Entrega.UF);
    // Rule 772 is waived when any item's fuel is consumed in another state, when the recipient's
    // digits equal the issuer's, or when delivery goes to a state other than the issuer's.
    Regra(!S.combustivelOutraUF && N.Ide.idDest == doInterestadual && dest.EnderDest.UF == ufEmit &&
              SomenteDigitos(dest.CNPJCPF) != SomenteDigitos(N.Emit.CNPJCPF) &&
              (ufEntrega.empty() || ufEntrega == ufEmit),
          "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente");
    // Each declared total must equal the item sum exactly, as written cents.
    Regra(S.vBC != V(t.vBC), "531-Rejeição: Total da BC ICMS difere do somatório dos itens");
    Regra(S.vICMS != V(t.vICMS), "532-Rejeição: Total do ICMS difere do somatório dos itens");
    Regra(S.vICMSDeson != V(t.vICMSDeson), "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens");
    Regra(S.vBCST != V(t.vBCST), "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens");
    Regra(S.vICMSST != V(t.vST), "534-Rejeição: Total do ICMS-ST difere do somatório dos itens");
    Regra(Difere(S.vProd, V(t.vProd), kTolerancia),
          "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens");
    Regra(S.vFrete != V(t.vFrete), "535-Rejeição: Total do Frete difere do somatório dos itens");
    Regra(S.vSeg != V(t.vSeg), "536-Rejeição: Total do Seguro difere do somatório dos itens");
    Regra(S.vDesc != V(t.vDesc), "537-Rejeição: Total do Desconto difere do somatório dos itens");
    Regra(S.vII != V(t.vII), "601-Rejeição: Total do II difere do somatório dos itens");
    Regra(S.vIPI != V(t.vIPI), "538-Rejeição: Total do IPI difere do somatório dos itens");
    Regra(S.vPIS != V(t.vPIS), "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS");
    Regra(S.vCOFINS != V(t.vCOFINS), "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS");
    Regra(S.vOutro != V(t.vOutro), "604-Rejeição: Total do vOutro difere do somatório dos itens");
    Regra(S.vPISServico != V(N.Total.ISSQNtot.vPIS),
          "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN");
    Regra(S.vCOFINSServico != V(N.Total.ISSQNtot.vCOFINS),
          "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN");
    Regra(S.vFCP != V(t.vFCP), "861-Rejeição: Total do FCP difere do somatório dos itens");
    // The FCP-ST, retained FCP-ST and returned-IPI totals are checked for model 55 only.
    if (N.Ide.modelo == 55) {
      Regra(S.vFCPST != V(t.vFCPST), "862-Rejeição: Total do FCP ST difere do somatório dos itens");
      Regra(S.vFCPSTRet != V(t.vFCPSTRet),
            "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos "
            "itens");
      Regra(S.vIPIDevol != V(t.vIPIDevol), "863-Rejeição: Total do IPI devolvido difere do somatório dos itens");
    }
    // A new vehicle sold by direct billing leaves the substitution and the
    // returned IPI out of the note's total.
    const bool semST = S.veiculoFaturamentoDireto;
    // The total is products + ICMS-ST + freight + insurance + other + II + IPI + services + FCP-ST
    // + returned IPI + PIS-ST + COFINS-ST, minus discount and desonerated ICMS. Direct billing
    // drops the three terms that depend on semST.
    const Valor total = S.vProd + (semST ? 0 : S.vICMSST) + S.vFrete + S.vSeg + S.vOutro + S.vII + S.vIPI +
                        V(N.Total.ISSQNtot.vServ) + (semST ? 0 : S.vFCPST) + (semST ? 0 : S.vIPIDevol) + S.vPISST +
                        S.vCOFINSST - (S.vDesc + S.vICMSDeson);
    // The declared vNF passes when it equals the total with or without the desonerated ICMS taken
    // off. With vProd 100.00 and vICMSDeson 10.00 the total is 90.00, and a vNF of either 90.00 or
    // 100.00 is accepted. An import CFOP on any item skips this check.
    Regra(!S.cfopImportacao && total != V(t.vNF) && Difere(total + S.vICMSDeson, V(t.vNF), kTolerancia),
          "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
    Regra(S.vTotTrib != V(t.vTotTrib),
          "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens");
  }

  void Pagamentos() {
    const TfscFinalidadeNFe fin = N.Ide.finNFe;
    const Valor vNF = V(N.Total.ICMSTot.vNF);
    Valor pago = 0;
    bool semPagamento = false;
    for (int i = 0; i < N.pag.Count(); ++i) {
      pago += V(N.pag.Items(i)->vPag);
      if (N.pag.Items(i)->tPag == fpSemPagamento) semPagamento = true;
    }
    // Before version 4, an NFC-e must pay exactly the note's total and has no change rules, and an
    // NF-e gets no payment rules here.
    if (modelo65 && !versao4) {
      Regra(pago != vNF, "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal");
      return;
    }
    if (!versao4) return;
    if (fin == fnNormal || fin == fnComplementar) {
      if (modelo65) {
        Regra(semPagamento, "899-Rejeição: Informado incorretamente o campo meio de pagamento");
        Regra(vNF > pago, "865-Rejeição: Total dos pagamentos menor que o total da nota");
      }
      // Change must balance. With a vNF of 95.00, paying 100.00 with 5.00 change passes; paying
      // 100.00 with no change breaks rule 866, and 3.00 change breaks rule 869.
      const Valor troco = V(N.pag.vTroco);
      Regra(troco == 0 && vNF < pago,
            "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da "
            "nota");
      Regra(troco > 0 && vNF != pago - troco, "869-Rejeição: Valor do troco incorreto");
    } else if (fin == fnDevolucao) {
      // A return note must mark every payment as without payment, and each other payment adds its
      // own line.
      for (int i = 0; i < N.pag.Count(); ++i)
        Regra(N.pag.Items(i)->tPag != fpSemPagamento,
              "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento");
    }
  }

  const TNFe& N;
  const TParametrosRegrasNFe& P;
  const TDateTime L;  // the reception limit: now plus 5 minutes
  const bool versao4;
  const bool modelo65;
  const std::string& ufEmit;
  const int codigoUFEmit;
  // S builds up across all Item calls and is read only by Fechamento, while linhas collects the
  // lines of the broken rules.
  TSomasItens S;
  std::string linhas;
};

// The configuration's time-zone setting and state, as the foundation reads
// them to take the state's current time.
class TLeituraConfiguracao : public IVIZuDFeConfiguracaoLeitura {
 public:
  // Keeps the configuration by reference, so it is used only as a temporary while
  // ParametrosRegrasNFe reads the current time.
  explicit TLeituraConfiguracao(const TConfiguracoes& c) : C(c) {}
  const TTimeZoneConf& TimeZoneConf() const override { return C.WebServices().TimeZoneConf; }
  std::string UF() const override { return C.WebServices().UF(); }

 private:
  const TConfiguracoes& C;
};

}  // namespace

bool ConferirChaveComCampos(const TNFe& nfe) {
  // Prefixes "NFe" to the key's digits, so positions count from 1 with the digits starting at
  // position 4. Each field is then compared with its expected zero-padded text at its position;
  // for example, cUF 35 expects "35" at position 4, and emission month 3 expects "03" at position
  // 8.
  const std::string chave = "NFe" + SomenteDigitos(nfe.infNFe.ID);
  const TIde& ide = nfe.Ide;
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(ide.dEmi, ano, mes, dia);
  // (1-based position in the key text, expected characters)
  const std::array<std::pair<std::size_t, std::string>, 9> campos{{
      {4, InteiroComZeros(ide.cUF, 2)},
      {6, InteiroComZeros(ano % 100, 2)},
      {8, InteiroComZeros(mes, 2)},
      {10, ZerosAEsquerda(SomenteDigitos(DocumentoDaChave(nfe)), 14)},
      {24, InteiroComZeros(ide.modelo, 2)},
      {26, InteiroComZeros(ide.serie, 3)},
      {29, InteiroComZeros(ide.nNF, 9)},
      {38, TipoEmissaoParaTexto(ide.tpEmis)},
      {39, InteiroComZeros(CodigoNumerico(ide), 8)},
  }};
  for (const auto& [posicao, esperado] : campos) {
    // A position past the end yields an empty piece, and a key that is too short yields a shorter
    // one. Either one differs from a non-empty expected text, so short keys fail.
    const std::string_view trecho =
        posicao - 1 < chave.size() ? std::string_view(chave).substr(posicao - 1, esperado.size()) : "";
    if (trecho != esperado) return false;
  }
  return true;
}

TParametrosRegrasNFe ParametrosRegrasNFe(const TConfiguracoes& configuracoes) {
  TParametrosRegrasNFe p;
  p.UFCodigo = configuracoes.WebServices().UFCodigo();
  p.Ambiente = configuracoes.WebServices().Ambiente;
  p.FormaEmissao = configuracoes.Geral().FormaEmissao();
  // The state's current time is read once here, and every rule of one validation measures against
  // it plus five minutes.
  p.Agora = DataHoraAtualNaUF(TLeituraConfiguracao(configuracoes));
  return p;
}

std::string ErrosRegrasdeNegocios(const TNFe& nfe, const TParametrosRegrasNFe& parametros) {
  // A new validator is built on each call, so sums and lines never carry over between notes.
  return TValidacaoRegras(nfe, parametros).Executar();
}

bool ValidarRegrasdeNegociosNFe(const TNFe& nfe, const TConfiguracoes& configuracoes,
                                std::string& ErroRegrasdeNegocios) {
  // Returns true when no rule broke; the text is overwritten either way.
  ErroRegrasdeNegocios = ErrosRegrasdeNegocios(nfe, ParametrosRegrasNFe(configuracoes));
  return ErroRegrasdeNegocios.empty();
}

bool ValidarRegrasdeNegociosNotas(int quantidade, const std::function<std::string(int)>& validarNota,
                                  std::string& Erros) {
  // Clears the output, calls validarNota for indices 0 to quantidade-1, and fails when any call
  // returns text. Zero notes give true and an empty text.
  Erros.clear();
  bool ok = true;
  for (int i = 0; i < quantidade; ++i) {
    const std::string erro = validarNota(i);
    if (erro.empty()) continue;
    ok = false;
    // A text already found anywhere inside Erros is skipped, so a repeated text appears only once.
    if (Erros.find(erro) == std::string::npos) Erros += erro + std::string(kQuebraDeLinha);
  }
  return ok;
}

}  // namespace vizu
