// The product group of an item (prod) with its NVE codes, import
// declarations (DI, adi), export details (detExport), traceability (rastro)
// and new vehicle (veicProd).
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "document/fscNFeWTextos.h"

namespace vizu {

namespace {

using nfew::kConteudoInvalido;
// GerarGTIN writes this placeholder and then compares against it to skip the bar-code check.
constexpr const char* kSemGTIN = "SEM GTIN";
constexpr const char* kNumeroDoItem = "Numero do item";
constexpr const char* kProdutoHomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// Builds the occurrence-limit alert text. For example, MaximoOcorrencias(8) gives
// MsgMaximoOcorrencias followed by "8".
std::string MaximoOcorrencias(int limite) {
  return std::string(MsgMaximoOcorrencias) + std::to_string(limite);
}

}  // namespace

// Bar code of the item (cEAN or cEANTrib): from 4.00 an empty one becomes
// "SEM GTIN" in the model itself; a real code is checked after writing.
static void GerarGTIN(TGerador& g, std::string& gtin, double versao, const char* id,
                      const char* tag, const char* descricao) {
  // gtin is a reference, so under 4.00 or later a blank code is replaced in the item itself. After
  // GerarProd the model holds "SEM GTIN". Before 4.00 a blank code is written as it is, since the
  // minimum size is 0.
  if (versao >= 4.00 && Aparar(gtin).empty()) gtin = kSemGTIN;
  g.wCampo(tcStr, id, tag, 0, 14, 1, gtin, descricao);
  // The check is skipped for the placeholder and for an empty code. VerificarGTIN returns error
  // text, and an empty result after AjustarParaAnsi means the code passed.
  if (gtin != kSemGTIN && !gtin.empty()) {
    const std::string erro = AjustarParaAnsi(VerificarGTIN(gtin));
    if (!erro.empty()) g.wAlerta(id, tag, descricao, erro);
  }
}

void TNFeW::GerarProd(int i) {
  // The item is taken non-const because GerarGTIN may rewrite cEAN and cEANTrib.
  TDetCollectionItem& det = *NFe.Det.Items(i);
  TProd& prod = det.Prod;
  const double versao = NFe.infNFe.Versao;
  // Unit values get ten decimals from 2.00 and four decimals before that.
  const TfscTipoCampo tipoValorUnitario = versao >= 2.00 ? tcDe10 : tcDe4;

  Gerador.wGrupo("prod", "I01");
  Gerador.wCampo(tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço");
  GerarGTIN(Gerador, prod.cEAN, versao, "I03", "cEAN", "Código de Barra do Item");
  Gerador.wCampo(tcStr, "I03a", "cBarra", 3, 30, 0, prod.cBarra,
                 "Código de Barras próprio ou de terceiros");
  // Only the first item of a model-65 document in the homologation environment is affected. It
  // gets the fixed text in place of xProd. The text is only written, and the model is left
  // unchanged.
  const bool homologacaoNFCe =
      prod.nItem == 1 && NFe.Ide.tpAmb == taHomologacao && NFe.Ide.modelo == 65;
  Gerador.wCampo(tcStr, "I04", "xProd", 1, 120, 1,
                 homologacaoNFCe ? std::string(kProdutoHomologacao) : prod.xProd,
                 "Descrição do Produto ou Serviço");
  Gerador.wCampo(tcStr, "I05", "NCM", 2, 8, versao < 2.00 ? 0 : 1, prod.NCM, "Código NCM");
  // Only digits are counted, so punctuation is ignored. For example, "8471.30.12" has 8 digits and
  // passes, while "84713" has 5 and raises an alert. The NCM is written before it is checked.
  const std::size_t digitosNCM = SomenteDigitos(prod.NCM).size();
  if (digitosNCM != 2 && digitosNCM != 8)
    Gerador.wAlerta("I05", "NCM", "Código NCM", kConteudoInvalido);
  GerarNVE(i);

  const std::string CEST = SomenteDigitos(prod.CEST);
  const char* descricaoCEST = "Código Identificador da Substitução Tributária";
  // Before 4.00 CEST is an optional I05w field. From 4.00 CEST, indEscala and CNPJFab are written
  // only when CEST has digits, while cBenef is written either way.
  if (versao < 4.00) {
    Gerador.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, CEST, descricaoCEST);
  } else {
    if (!CEST.empty()) {
      Gerador.wCampo(tcStr, "I05c", "CEST", 7, 7, 1, CEST, descricaoCEST);
      Gerador.wCampo(tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaParaTexto(prod.indEscala),
                     "Indicador de Escala de Produção");
      Gerador.wCampo(tcStr, "I05e", "CNPJFab", 14, 14, 0, prod.CNPJFab,
                     "CNPJ do Fabricante da Mercadoria");
    }
    Gerador.wCampo(tcStr, "I05f", "cBenef", 8, 10, 0, prod.cBenef,
                   "Código de Benefício Fiscal na UF aplicado ao item");
  }

  Gerador.wCampo(tcStr, "I06", "EXTIPI", 2, 3, 0, prod.EXTIPI, "EX_TIPI");
  // Only the digits of the CFOP are written, so a value such as "5.102" goes out as "5102".
  Gerador.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, SomenteDigitos(prod.CFOP), "CFOP");
  Gerador.wCampo(tcStr, "I09", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial");
  Gerador.wCampo(tcDe4, "I10", "qCom", 0, 15, 1, prod.qCom, "Quantidade Comercial");
  Gerador.wCampo(tipoValorUnitario, "I10a", "vUnCom", 0, 21, 1, prod.vUnCom,
                 "Valor Unitário de Comercialização");
  Gerador.wCampo(tcDe2, "I11", "vProd", 0, 15, 1, prod.vProd,
                 "Valor Total Bruto dos Produtos ou Serviços");
  GerarGTIN(Gerador, prod.cEANTrib, versao, "I12", "cEANTrib",
            "Código de Barra do Item Tributação");
  Gerador.wCampo(tcStr, "I12a", "cBarraTrib", 3, 30, 0, prod.cBarraTrib,
                 "Código de Barras próprio ou de terceiros (Tributação)");
  Gerador.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, prod.uTrib, "Unidade Tributável");
  Gerador.wCampo(tcDe4, "I14", "qTrib", 0, 15, 1, prod.qTrib, "Quantidade Tributável");
  Gerador.wCampo(tipoValorUnitario, "I14a", "vUnTrib", 0, 21, 1, prod.vUnTrib,
                 "Valor unitário de Tributação");
  Gerador.wCampo(tcDe2, "I15", "vFrete", 0, 15, 0, prod.vFrete, "Valor Total do Frete");
  Gerador.wCampo(tcDe2, "I16", "vSeg", 0, 15, 0, prod.vSeg, "Valor Total do Seguro");
  Gerador.wCampo(tcDe2, "I17", "vDesc", 0, 15, 0, prod.vDesc, "Valor do desconto");
  Gerador.wCampo(tcDe2, "I17a", "vOutro", 0, 15, 0, prod.vOutro, "Outras Despesas Acessórias");
  // indTot is written only from layout 2.00.
  if (versao >= 2.00)
    Gerador.wCampo(tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalParaTexto(prod.IndTot),
                   "Indicador de soma no total da NFe");
  // Import declarations and export details are written between indTot and xPed. Their place comes
  // from this call order.
  GerarDI(i);
  GerarDetExport(i);
  Gerador.wCampo(tcStr, "I30", "xPed", 1, 15, 0, prod.xPed, "Pedido");
  Gerador.wCampo(tcStr, "I31", "nItemPed", 1, 6, 0, SomenteDigitos(prod.nItemPed),
                 "Item do Pedido de Compra da DI – adição");
  Gerador.wCampo(tcStr, "I70", "nFCI", 36, 36, 0, prod.nFCI, "Número de Controle da FCI");
  // rastro is written only from 4.00, the same layout in which GerarMed stops writing batch data.
  if (versao >= 4.00) GerarRastro(i);
  // No choice among the specific-product groups: each writes what it holds.
  GerarVeicProd(i);
  GerarMed(i);
  GerarArma(i);
  GerarComb(i);
  Gerador.wCampo(tcStr, "L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, "Número do RECOPI");
  // The RECOPI number is validated only when it is non-blank after trimming. An empty one is
  // simply omitted as optional.
  if (!Aparar(prod.nRECOPI).empty() && !NumeroRECOPIValido(prod.nRECOPI))
    Gerador.wAlerta("L109", "nRECOPI", "Número do RECOPI", kConteudoInvalido);
  Gerador.wGrupo("/prod");
}

void TNFeW::GerarNVE(int i) {
  const TNVECollection& lista = NFe.Det.Items(i)->Prod.NVE;
  const char* descricao = "Nomenclatura de Valor Aduaneiro e Estatística";
  const int n = lista.Count();
  for (int k = 0; k < n; ++k) {
    const std::string& nve = lista.Items(k)->NVE;
    Gerador.wCampo(tcStr, "I05a", "NVE", 6, 6, 0, nve, descricao);
    // Each NVE code is validated on its own after it is written, so a bad code still appears with
    // an alert.
    if (!CodigoNVEValido(nve)) Gerador.wAlerta("I05a", "NVE", descricao, kConteudoInvalido);
  }
  // All NVE codes are written first. More than 8 only adds one alert.
  if (n > 8) Gerador.wAlerta("I05a", "NVE", kNumeroDoItem, MaximoOcorrencias(8));
}

void TNFeW::GerarDI(int i) {
  const TDICollection& lista = NFe.Det.Items(i)->Prod.DI;
  const double versao = NFe.infNFe.Versao;
  const int n = lista.Count();
  for (int j = 0; j < n; ++j) {
    const TDICollectionItem& di = *lista.Items(j);
    Gerador.wGrupo("DI", "I18");
    Gerador.wCampo(tcStr, "I19", "nDI", 1, 15, 1, di.nDi,
                   "Numero do Documento de Importação DI/DSI/DA");
    Gerador.wCampo(tcDat, "I20", "dDI", 10, 10, 1, TValorCampo::DeDataHora(di.dDi),
                   "Data de registro da DI/DSI/DA");
    Gerador.wCampo(tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
    const char* descricaoUF = "Sigla da UF onde ocorreu o Desembaraço Aduaneiro";
    Gerador.wCampo(tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, descricaoUF);
    if (!SiglaUFValida(di.UFDesemb))
      Gerador.wAlerta("I22", "UFDesemb", descricaoUF, kConteudoInvalido);
    Gerador.wCampo(tcDat, "I23", "dDesemb", 10, 10, 1, TValorCampo::DeDataHora(di.dDesemb),
                   "Data do Desembaraço Aduaneiro");
    // From 3.00 the DI also carries the transport, intermediation and third-party fields.
    if (versao >= 3.00) {
      Gerador.wCampo(tcStr, "I23a", "tpViaTransp", 1, 2, 1, TipoViaTranspParaTexto(di.tpViaTransp),
                     "Via de Transporte Internacional");
      // By sea the fee is always stated, even when zero.
      Gerador.wCampo(tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? 1 : 0,
                     di.vAFRMM, "Valor da AFRMM");
      Gerador.wCampo(tcStr, "I23c", "tpIntermedio", 1, 1, 1,
                     TipoIntermedioParaTexto(di.tpIntermedio), "Forma de Importação");
      Gerador.wCampo(tcStr, "I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ(MF)");
      Gerador.wCampo(tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
      // UFTerceiro is optional, so it is checked only when it is present.
      if (!di.UFTerceiro.empty() && !SiglaUFValida(di.UFTerceiro))
        Gerador.wAlerta("I23e", "UFTerceiro", "Sigla da UF", kConteudoInvalido);
    }
    Gerador.wCampo(tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador,
                   "Código do exportador");
    // The additions are nested inside the current DI, so the DI index j is passed along with the
    // item index.
    GerarAdi(i, j);
    Gerador.wGrupo("/DI");
  }
  // More than 100 declarations only adds an alert after all of them have been written.
  if (n > 100) Gerador.wAlerta("I18", "DI", kNumeroDoItem, MaximoOcorrencias(100));
}

void TNFeW::GerarAdi(int i, int j) {
  const TAdiCollection& lista = NFe.Det.Items(i)->Prod.DI.Items(j)->adi;
  const int n = lista.Count();
  for (int k = 0; k < n; ++k) {
    const TAdiCollectionItem& adi = *lista.Items(k);
    Gerador.wGrupo("adi", "I25");
    // nAdicao is optional (occurrence 0), while the sequence number inside the addition is
    // required.
    Gerador.wCampo(tcInt, "I26", "nAdicao", 1, 3, 0, adi.nAdicao, "Numero da Adição");
    Gerador.wCampo(tcInt, "I27", "nSeqAdic", 1, 5, 1, adi.nSeqAdi,
                   "Numero seqüencial do item dentro da adição");
    Gerador.wCampo(tcStr, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
    Gerador.wCampo(tcDe2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI,
                   "Valor do desconto do item da DI – adição");
    Gerador.wCampo(tcStr, "I29a", "nDraw", 1, 20, 0, adi.nDraw, "Número do Drawback");
    // The drawback act is validated only when it is non-blank, the same rule as nDraw in
    // detExport.
    if (!Aparar(adi.nDraw).empty() && !AtoDrawbackValido(adi.nDraw))
      Gerador.wAlerta("I29a", "nDraw", "Número do Drawback", kConteudoInvalido);
    Gerador.wGrupo("/adi");
  }
  // The limit is 999 additions per DI. It is counted for each DI separately and checked after
  // writing.
  if (n > 999) Gerador.wAlerta("I25", "adi", kNumeroDoItem, MaximoOcorrencias(999));
}

void TNFeW::GerarDetExport(int i) {
  const TdetExportCollection& lista = NFe.Det.Items(i)->Prod.detExport;
  const int n = lista.Count();
  for (int k = 0; k < n; ++k) {
    const TdetExportCollectionItem& exp = *lista.Items(k);
    Gerador.wGrupo("detExport", "I50");
    Gerador.wCampo(tcStr, "I51", "nDraw", 1, 20, 0, exp.nDraw, "Número do Drawback");
    if (!Aparar(exp.nDraw).empty() && !AtoDrawbackValido(exp.nDraw))
      Gerador.wAlerta("I51", "nDraw", "Número do Drawback", kConteudoInvalido);
    // exportInd opens when either nRE or chNFe is non-empty. Once open, nRE, chNFe and qExport are
    // all written with occurrence 1, and both nRE and chNFe are validated, even if only one was
    // filled.
    if (!exp.nRE.empty() || !exp.chNFe.empty()) {
      Gerador.wGrupo("exportInd", "I52");
      const char* descricaoRE = "Número do Registro de Exportação";
      Gerador.wCampo(tcStr, "I53", "nRE", 0, 12, 1, exp.nRE, descricaoRE);
      if (!RegistroExportacaoValido(exp.nRE))
        Gerador.wAlerta("I53", "nRE", descricaoRE, kConteudoInvalido);
      const char* descricaoChave = "Chave de acesso das NF-e referenciadas";
      // Only the digits of the key are written. The check below receives the raw value.
      Gerador.wCampo(tcEsp, "I54", "chNFe", 44, 44, 1, SomenteDigitos(exp.chNFe), descricaoChave);
      if (!ChaveAcessoValida(exp.chNFe))
        Gerador.wAlerta("I54", "chNFe", descricaoChave, kConteudoInvalido);
      Gerador.wCampo(tcDe4, "I55", "qExport", 0, 15, 1, exp.qExport, "Qtde Exportada");
      Gerador.wGrupo("/exportInd");
    }
    Gerador.wGrupo("/detExport");
  }
  // More than 500 detExport entries only adds an alert after they are all written.
  if (n > 500) Gerador.wAlerta("I50", "detExport", kNumeroDoItem, MaximoOcorrencias(500));
}

void TNFeW::GerarRastro(int i) {
  const TRastroCollection& lista = NFe.Det.Items(i)->Prod.rastro;
  const int n = lista.Count();
  for (int k = 0; k < n; ++k) {
    const TRastroCollectionItem& r = *lista.Items(k);
    Gerador.wGrupo("rastro", "I80");
    Gerador.wCampo(tcStr, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do medicamento");
    Gerador.wCampo(tcDe3, "I82", "qLote", 0, 11, 1, r.qLote,
                   "Quantidade de produto no Lote do medicamento");
    Gerador.wCampo(tcDat, "I83", "dFab", 10, 10, 1, TValorCampo::DeDataHora(r.dFab),
                   "Data de fabricação");
    Gerador.wCampo(tcDat, "I84", "dVal", 10, 10, 1, TValorCampo::DeDataHora(r.dVal),
                   "Data de validade");
    Gerador.wCampo(tcStr, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação");
    Gerador.wGrupo("/rastro");
  }
  // The 500-entry limit only adds an alert. Every rastro group is still written.
  if (n > 500) Gerador.wAlerta("I80", "rastro", kNumeroDoItem, MaximoOcorrencias(500));
}

void TNFeW::GerarVeicProd(int i) {
  const TveicProd& v = NFe.Det.Items(i)->Prod.veicProd;
  // A blank chassi means no vehicle, and the whole group is skipped. Otherwise every field below
  // is written with occurrence 1 even when it is empty.
  if (Aparar(v.chassi).empty()) return;
  // From 2.00 the tags are cilin and CMT, with free sizes, plus the three fields J24 to J26.
  // Earlier layouts use CM3 and CMKG with fixed sizes and have no J24 to J26.
  const bool desde200 = static_cast<double>(NFe.infNFe.Versao) >= 2.00;

  Gerador.wGrupo("veicProd", "J01");
  Gerador.wCampo(tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoParaTexto(v.tpOP),
                 "Tipo da operação");
  Gerador.wCampo(tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
  Gerador.wCampo(tcStr, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo");
  Gerador.wCampo(tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
  Gerador.wCampo(tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
  if (desde200)
    Gerador.wCampo(tcStr, "J07", "cilin", 1, 4, 1, v.Cilin, "Cilindradas");
  else
    Gerador.wCampo(tcStr, "J07", "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
  Gerador.wCampo(tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
  Gerador.wCampo(tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
  Gerador.wCampo(tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
  Gerador.wCampo(tcStr, "J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível");
  Gerador.wCampo(tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
  if (desde200)
    Gerador.wCampo(tcStr, "J13", "CMT", 1, 9, 1, v.CMT, "Capacidade Máxima de Tração");
  else
    Gerador.wCampo(tcStr, "J13", "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração");
  Gerador.wCampo(tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
  Gerador.wCampo(tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
  Gerador.wCampo(tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
  Gerador.wCampo(tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
  Gerador.wCampo(tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
  Gerador.wCampo(tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
  Gerador.wCampo(tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
  Gerador.wCampo(tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoParaTexto(v.condVeic),
                 "Condições do Veículo");
  Gerador.wCampo(tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
  if (desde200) {
    Gerador.wCampo(tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN,
                   "Código da Cor DENATRAN");
    Gerador.wCampo(tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
    Gerador.wCampo(tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
  }
  Gerador.wGrupo("/veicProd");
}

}  // namespace vizu
