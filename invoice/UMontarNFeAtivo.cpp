// The fixed-asset note builder. Every amount of an item is computed exactly
// and ABNT-rounded to cents once, when the item is built; the note's sums
// add those cents, so each total the note writes is the sum of what its
// items write. The items and totals are built by one piece of code for the
// note and for the total the screen shows before "Emite".
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/data/UDados.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UTelasFiscais.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilMath.h"
#include "foundation/fiscal/fscConversao.h"
#include "invoice/UICMSDoGrupo.h"
#include "invoice/UNumeroTela.h"
#include "invoice/UValoresItem.h"
#include "invoice/UTributosAproximados.h"
#include "invoice/UVendaAtivo.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/tables/VIZuIBPTax.h"
#include "webservices/component/VIZuNFe.h"
#include "invoice/UConversoesVenda.h"

namespace vizu {

namespace {

using venda::Moeda;
using venda::S;

TDateTime Data(const QDateTime& d) {
  return EncodeDateTime(d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                        d.time().second(), 0);
}

QString Virgula(double v) { return QLocale::c().toString(v, 'f', 2).replace('.', ','); }
QString Curta(double v) { return QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest).replace('.', ','); }

// `a` and `b` with a blank between them when neither brings one; either
// alone when the other is empty.
QString JuntarTextos(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return a + b;
  if (a.back().isSpace() || b.front().isSpace()) return a + b;
  return a + " " + b;
}

}  // namespace

TfscFinalidadeNFe FinalidadeDaEscolha(const QString& escolha) {
  bool ok = false;
  const TfscFinalidadeNFe f = TextoParaFinalidadeNFe(ok, escolha.trimmed().left(1).toStdString());
  return ok ? f : fnNormal;
}

TfscTipoEmissao FormaEmissaoDaEscolha(const QString& escolha) {
  return escolha.trimmed() == QStringLiteral("Contigência-SVRS") ? teSVCRS : teNormal;
}

int DestinoDoCfop(const QString& cfop) {
  const QString c = cfop.trimmed();
  if (c.isEmpty()) return -1;
  switch (c[0].unicode()) {
    case '1':
    case '5':
      return 0;
    case '2':
    case '6':
      return 1;
    case '3':
    case '7':
      return 2;
    default:
      return -1;
  }
}

int DestinoDaNotaAtivo(const TDadosVendaAtivo& venda, bool normal) {
  const QString cfop = venda.cfopInicial.trimmed();
  if (normal && !cfop.isEmpty() && QStringLiteral("567").contains(cfop[0])) return DestinoDoCfop(cfop);
  return venda.destino == 1 || venda.destino == 2 ? venda.destino : 0;
}

namespace {

// The freight (insurance) shares of the items: the typed amount in
// proportion to the items' values, in cents (RatearEmCentavos: never below
// zero, adding up to the amount).
std::vector<Currency> Parcelas(const QString& digitado, const std::vector<TItemVendaAtivo>& itens) {
  std::vector<Currency> pesos;
  for (const TItemVendaAtivo& i : itens) pesos.push_back(Centavos(i.TotalItem));
  // The screen refuses before "Emite" what is no amount; its running total
  // meanwhile counts none.
  try {
    return RatearDigitado(digitado, pesos);
  } catch (const std::invalid_argument&) {
    return std::vector<Currency>(itens.size());
  }
}

const TfscFormaPagamento kFormas[] = {
    fpDinheiro,          fpCheque,          fpCartaoCredito,        fpCartaoDebito,   fpCreditoLoja,
    fpValeAlimentacao,   fpValeRefeicao,    fpValePresente,         fpValeCombustivel, fpBoletoBancario,
    fpDepositoBancario,  fpPagamentoInstantaneo, fpTransfBancario,  fpProgramaFidelidade, fpSemPagamento,
    fpRegimeEspecial,    fpOutro};

// The running sums of a note's items.
struct TSomasAtivo {
  // The ICMS sums add the items' amounts as their groups write them.
  Currency bc, icms, bcst, st;
  Currency prod, desc, frete, seg, ipi, pis, cofins, trib;
  // The approximate taxes per sphere, for the text: together they are trib.
  Currency federal, estadual, municipal;
};

// The approximate-tax rates of an NCM by the issuer's source; nullopt when
// the source has none for it.
using TTaxasDoNcm = std::function<std::optional<TTaxasAproximadas>(const QString& ncm)>;

// A rate as the hidden fields show it: "18", "13,45".
QString TextoTaxa(Currency taxa) { return SubstituiTexto(QString::number(taxa.ToDouble()), ".", ","); }

// The items of the sale into `nfe` (its CRT and version already set), their
// amounts added to `s`. `taxasDoNcm` empty: the note's money alone is
// wanted, no approximate taxes. False when an item's NCM has no rates (the
// user was told).
bool MontarItens(TNFe& nfe, const TDadosVendaAtivo& venda, bool normal, const QString& ufEmitente,
                 TConsulta& prod, const TTaxasDoNcm& taxasDoNcm, TTributosAtivo& tributos, TSomasAtivo& s) {
  int nItem = 0;
  // Discounts, freight and insurance reach the note in both regimes: the
  // screen shows them and the payment covers them.
  const std::vector<Currency> fretes = Parcelas(venda.frete, venda.itens);
  const std::vector<Currency> seguros = Parcelas(venda.seguro, venda.itens);
  // The interstate rate is reckoned for the state and IE the note writes.
  const bool interestadualContribuinte =
      ufEmitente.trimmed() != venda.destUF.trimmed() && !venda.destIE.trimmed().isEmpty();
  for (const TItemVendaAtivo& item : venda.itens) {
    const std::size_t k = static_cast<std::size_t>(nItem);
    TDetCollectionItem& det = *nfe.Det.Add();
    prod.SetSQL("Select * from ProdAtivoFixo with (noLock) where codigo=:P0");
    prod.SetParametro(0, item.Codigo);
    prod.Abrir();
    if (prod.Vazia()) throw std::invalid_argument("Produto " + std::to_string(item.Codigo) + " não encontrado");
    TProd& p = det.Prod;
    p.nItem = ++nItem;
    p.cProd = prod.Campo("CodInterno").isNull() || prod.Texto("CodInterno").isEmpty()
                  ? S(QString::number(item.Codigo))
                  : S(prod.Texto("CodInterno"));
    if (normal) {
      p.xProd = S(prod.Texto("Descricao"));
      const QString barras = prod.Texto("CodigoBarras");
      p.cEAN = barras.isEmpty() ? "SEM GTIN" : S(barras);
      p.cEANTrib = p.cEAN;
    } else {
      p.xProd = S(item.Descricao);
    }
    const QString ncm = prod.Texto("NCM");
    p.NCM = S(ncm);
    p.CEST = S(prod.Texto("CEST"));
    p.EXTIPI.clear();
    p.CFOP = S(item.CFOP);
    p.uCom = S(item.Unidade);
    p.uTrib = p.uCom;
    // The item's value in cents, whoever made the row.
    const Currency vProd = Centavos(item.TotalItem);
    p.qCom = item.Qtde;
    p.qTrib = item.Qtde;
    p.vUnCom = item.ValorUnit.ToDouble();
    p.vUnTrib = item.ValorUnit.ToDouble();
    p.vProd = vProd;
    if (!prod.Campo("infAdProd").isNull()) det.infAdProd = S(prod.Texto("infAdProd"));
    const Currency frete = fretes[k];
    const Currency seguro = seguros[k];
    const Currency desconto = Centavos(item.Desconto);
    p.vFrete = frete;
    p.vSeg = seguro;
    p.vDesc = desconto;
    s.frete += frete;
    s.seg += seguro;
    s.desc += desconto;

    // Approximate taxes of a sale
    det.Imposto.vTotTrib = Currency();
    if (taxasDoNcm && EhCFOPVenda(normal ? venda.cfopInicial : item.CFOP)) {
      const std::optional<TTaxasAproximadas> taxas = taxasDoNcm(ncm);
      if (!taxas) {
        MensagemDialogo(QStringLiteral("Atenção o NCM deste produto não foi localizado na tabela universal do "
                                       "IBPT\rNecessário cadastro manualmente."),
                        mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
        return false;
      }
      tributos.edFederal = TextoTaxa(taxas->federal);
      tributos.edEstadual = TextoTaxa(taxas->estadual);
      tributos.edMunicipal = TextoTaxa(taxas->municipal);
      tributos.edTotalImposto = TextoTaxa(taxas->federal + taxas->estadual + taxas->municipal);
      // On the value the item is sold for, as in the product sale; the
      // spheres of the text share the item's amount.
      const TTributoAproximado trib = TributoAproximado(vProd - desconto, *taxas);
      det.Imposto.vTotTrib = trib.total;
      s.trib += trib.total;
      s.federal += trib.federal;
      s.estadual += trib.estadual;
      s.municipal += trib.municipal;
    }

    // IPI (first: it may be part of the ICMS base)
    TIPI& ipi = det.Imposto.IPI;
    Currency vIPI;
    if (normal) {
      ipi.CST = ipi99;
      ipi.cEnq = prod.Campo("cEnqIPI").isNull() || prod.Texto("cEnqIPI").isEmpty() ? "999" : S(prod.Texto("cEnqIPI"));
      ipi.pIPI = ipi.vBC = ipi.vIPI = Currency();
    } else {
      ipi.CST = ConverteCSTIPI(prod.Texto("CST_IPI"));
      ipi.cEnq = S(prod.Texto("cEnqIPI"));
      const Currency pIPI = DeReal(prod.Real("Aliq_IPI"));
      ipi.pIPI = pIPI;
      if (pIPI > Currency()) {
        const Currency base = vProd - desconto + frete;
        vIPI = PercentualEmCentavos(base, pIPI);
        ipi.vBC = base;
        ipi.vIPI = vIPI;
        s.ipi += vIPI;
      } else {
        ipi.vBC = ipi.vIPI = Currency();
      }
    }

    // ICMS
    TICMS& icms = det.Imposto.ICMS;
    const QString cstIcms = prod.Texto("CST_ICMS");
    const Currency aliq = DeReal(prod.Real("Aliq_ICMS"));
    const bool temAliq = !prod.Campo("Aliq_ICMS").isNull() && aliq > Currency();
    // Without the item's rate the group carries no amounts of its own.
    auto valoresICMS = [&](const Currency& base, const Currency& valor, const Currency& baseST, const Currency& st) {
      const Currency zero;
      icms.vBC = temAliq ? base : zero;
      icms.vICMS = temAliq ? valor : zero;
      icms.vBCST = temAliq ? baseST : zero;
      icms.vICMSST = temAliq ? st : zero;
      icms.pMVAST = icms.pRedBCST = icms.pRedBC = zero;
    };
    const QString origem = prod.Texto("OrigemP");
    if (origem == QLatin1String("0")) icms.orig = oeNacional;
    else if (origem == QLatin1String("1")) icms.orig = oeEstrangeiraImportacaoDireta;
    else if (origem == QLatin1String("2")) icms.orig = oeEstrangeiraAdquiridaBrasil;
    const QString modBC = prod.Texto("ModBC_ICMS");
    if (modBC == QLatin1String("0")) icms.modBC = dbiMargemValorAgregado;
    else if (modBC == QLatin1String("1")) icms.modBC = dbiPauta;
    else if (modBC == QLatin1String("2")) icms.modBC = dbiPrecoTabelado;
    else if (modBC == QLatin1String("3")) icms.modBC = dbiValorOperacao;
    const Currency pauta = DeReal(prod.Real("ICMS_Pauta"));
    if (pauta > Currency()) icms.modBCST = dbisPauta;
    // The substitution of a base by list price: its ICMS at `taxa` less
    // the item's own.
    auto valorST = [](Currency baseST, Currency taxa, Currency proprio) {
      return Centavos(baseST * taxa / Currency(100) - proprio);
    };
    // The operation's value, in both regimes: less the discount, with the
    // freight and insurance shares (and the IPI when the screen says so).
    const Currency baseOperacao = vProd - desconto + frete + seguro + (venda.ipiNaBaseIcms ? vIPI : Currency());
    if (normal) {
      icms.CST = ConverteCSTIcms(cstIcms);
      Currency base;
      if (aliq > Currency()) base = baseOperacao;
      const Currency valor = PercentualEmCentavos(base, aliq);
      icms.pICMS = aliq;
      icms.pICMSST = aliq;
      // Substitution from the item's own tax row.
      Currency baseST, st;
      if (cstIcms.trimmed().toUpper() == QLatin1String("CST10")) {
        baseST = ProdutoEmCentavos(item.Qtde, pauta);
        st = valorST(baseST, aliq, valor);
      }
      valoresICMS(base, valor, baseST, st);
    } else {
      static const char* const csosnTextos[] = {"CST101", "CST102", "CST103", "CST201", "CST202",
                                                "CST203", "CST300", "CST400", "CST500", "CST900"};
      static const TfscCSOSNIcms csosns[] = {csosn101, csosn102, csosn103, csosn201, csosn202,
                                             csosn203, csosn300, csosn400, csosn500, csosn900};
      for (int c = 0; c < 10; ++c)
        if (cstIcms == QLatin1String(csosnTextos[c])) icms.CSOSN = csosns[c];
      // Towards a contributor of another state the interstate 12 % is the
      // item's rate; its value and the substitution are reckoned at the
      // rate the group writes, so vICMS is always vBC x pICMS.
      const Currency taxa = interestadualContribuinte ? Currency(12) : aliq;
      const Currency baseST = ProdutoEmCentavos(item.Qtde, pauta);
      const Currency valor = PercentualEmCentavos(baseOperacao, taxa);
      // Without a substitution base there is no substitution: the
      // difference would be the item's own ICMS with its sign changed.
      const Currency st = baseST > Currency() ? std::max(Currency(), valorST(baseST, taxa, valor)) : Currency();
      icms.pICMS = taxa;
      icms.pICMSST = taxa;
      valoresICMS(baseOperacao, valor, baseST, st);
    }
    s.prod += vProd;
    icms.vBCSTRet = icms.vICMSSTRet = Currency();
    // The item keeps the amounts its ICMS group writes, and only those
    // feed the note's totals (a CSOSN 101 or 400 or a CST 41 item carries
    // no base or value of its own ICMS, nor of the substitution).
    ManterICMSDoGrupo(icms, nfe.Emit.CRT, nfe.infNFe.Versao);
    s.bc += icms.vBC;
    s.icms += icms.vICMS;
    s.bcst += icms.vBCST;
    s.st += icms.vICMSST;

    // PIS and COFINS
    TPIS& pis = det.Imposto.PIS;
    TCOFINS& cofins = det.Imposto.COFINS;
    pis.CST = ConverteCSTPis(prod.Texto("CST_PIS"));
    cofins.CST = ConverteCSTCofins(prod.Texto("CST_COFINS"));
    const Currency aPis = DeReal(prod.Real("Aliq_PIS")), aCofins = DeReal(prod.Real("Aliq_CONFINS"));
    if (normal) {
      const Currency base = vProd - desconto + frete + seguro + vIPI;
      // The rate always written; the base and the amount only with a rate.
      auto sobreABase = [&](const Currency& aliquota, Currency& pAliquota, Currency& vBC, Currency& qBCProd) {
        pAliquota = aliquota;
        const bool tem = aliquota > Currency();
        vBC = tem ? base : Currency();
        qBCProd = tem ? p.qCom : Currency();
        return tem ? PercentualEmCentavos(base, aliquota) : Currency();
      };
      const Currency vPis = sobreABase(aPis, pis.pPIS, pis.vBC, pis.qBCProd);
      const Currency vCofins = sobreABase(aCofins, cofins.pCOFINS, cofins.vBC, cofins.qBCProd);
      pis.vPIS = vPis;
      cofins.vCOFINS = vCofins;
      s.pis += vPis;
      s.cofins += vCofins;
    } else {
      // The item's own codes decide the base: per quantity (code 03, the
      // rate a value per unit) or on the item's value (rate in percent).
      auto porCodigo = [&](const Currency& aliquota, bool porQuantidade, Currency& vBC, Currency& pAliquota,
                           Currency& qBCProd, Currency& vAliqProd) {
        vBC = pAliquota = qBCProd = vAliqProd = Currency();
        if (!(aliquota > Currency())) return Currency();
        if (porQuantidade) {
          qBCProd = item.Qtde;
          vAliqProd = aliquota;
          return ProdutoEmCentavos(item.Qtde, aliquota);
        }
        vBC = vProd;
        pAliquota = aliquota;
        return PercentualEmCentavos(vProd, aliquota);
      };
      const Currency vPis = porCodigo(aPis, pis.CST == pis03, pis.vBC, pis.pPIS, pis.qBCProd, pis.vAliqProd);
      const Currency vCofins =
          porCodigo(aCofins, cofins.CST == cof03, cofins.vBC, cofins.pCOFINS, cofins.qBCProd, cofins.vAliqProd);
      pis.vPIS = vPis;
      cofins.vCOFINS = vCofins;
      s.pis += vPis;
      s.cofins += vCofins;
    }
  }
  return true;
}

// The note's totals from the items' sums; returns vNF.
Currency MontarTotais(TNFe& nfe, const TSomasAtivo& s) {
  TICMSTot& t = nfe.Total.ICMSTot;
  t.vBC = s.bc;
  t.vICMS = s.icms;
  t.vBCST = s.bcst;
  t.vST = s.st;
  t.vProd = s.prod;
  t.vFrete = s.frete;
  t.vSeg = s.seg;
  t.vDesc = s.desc;
  t.vIPI = s.ipi;
  t.vPIS = s.pis;
  t.vCOFINS = s.cofins;
  t.vTotTrib = s.trib;
  t.vII = t.vOutro = Currency();
  // The note's value is what the authority adds up (rule 610), in both
  // regimes: the products less the discounts, plus the substitution, the
  // freight, the insurance, other costs, the import tax and the IPI.
  t.vNF = t.vProd - t.vDesc - t.vICMSDeson + t.vST + t.vFCPST + t.vFrete + t.vSeg + t.vOutro + t.vII + t.vIPI +
          t.vIPIDevol;
  return t.vNF;
}

// "Tipo de Frete", in the order of its list: the choice made is the note's.
const TfscModalidadeFrete kModalidadesFrete[] = {mfContaEmitente,    mfContaDestinatario,   mfContaTerceiros,
                                                 mfProprioRemetente, mfProprioDestinatario, mfSemFrete};

}  // namespace

TMontadorNFeAtivo::TMontadorNFeAtivo(TVIZuNFe& nfe, TDados& dados, std::function<int()> emitente,
                                     std::function<QString()> ambiente)
    // The issuer's state's time, whatever zone the computer is set to.
    : Relogio([this] { return DataHoraQt(DataHoraAtualNaUF(FNFe)); }),
      Aleatorio([] { return static_cast<int>(QRandomGenerator::global()->bounded(1000)); }),
      PastaIBPT(PastaRaiz() + "ibpt/"),
      FNFe(nfe),
      FDados(dados),
      FEmitente(std::move(emitente)),
      FAmbiente(std::move(ambiente)),
      FIBPTax(std::make_unique<TVIZuIBPTax>()) {}

TMontadorNFeAtivo::~TMontadorNFeAtivo() = default;

bool TMontadorNFeAtivo::MontarNFeRegimeNormal(const TDadosVendaAtivo& venda) { return Montar(venda, true); }
bool TMontadorNFeAtivo::MontarNFeSimplesNacional(const TDadosVendaAtivo& venda) { return Montar(venda, false); }

bool TMontadorNFeAtivo::Montar(const TDadosVendaAtivo& venda, bool normal) {
  TConsulta& e = FDados.QEmitente;
  e.SetSQL("Select * from emitente with (noLock) where codigo=:P0");
  e.SetParametro(0, FEmitente());
  e.Abrir();
  FTributos = {};
  TSomasAtivo somas;

  TNotasFiscais& notas = FNFe.NotasFiscais();
  TNFe& nfe = notas.Add()->NFe();
  try {
    if (venda.referenciar) nfe.Ide.NFref.Add()->refNFe = S(venda.chaveReferenciada);
    const QDateTime agora = Relogio();

    // Identification
    TIde& ide = nfe.Ide;
    const int codMun = e.Inteiro("CodMunicipio");
    ide.cUF = QString::number(codMun).left(2).toInt();
    ide.cMunFG = codMun;
    ide.nNF = LerInteiroTela(venda.numero);
    ide.cNF = ide.nNF / 2 + Aleatorio();
    // The authority refuses a code equal to the number or of a repeated
    // pattern (rule 897): the next code that it takes.
    while (!CodigoNumericoPermitido(ide.cNF, ide.nNF, 8)) ide.cNF = (ide.cNF + 1) % 100000000;
    ide.natOp = S(venda.naturezaOperacao);
    ide.indPag = ipVista;
    ide.modelo = LerInteiroTela(venda.modelo);
    ide.serie = LerInteiroTela(venda.serie);
    ide.indIntermed = iiSemOperacao;
    ide.indFinal = venda.consumidorFinal == 1 ? cfConsumidorFinal : cfNao;
    const int destino = DestinoDaNotaAtivo(venda, normal);
    ide.idDest = destino == 1 ? doInterestadual : destino == 2 ? doExterior : doInterna;
    if (!venda.saidaAgora && !venda.dataSaida.isValid())
      throw std::invalid_argument("Data e hora de saída inválida");
    ide.dSaiEnt = Data(venda.saidaAgora ? agora : venda.dataSaida);
    ide.hSaiEnt = TDateTime{};
    ide.tpNF = venda.tipoDocumento == 1 ? tnSaida : tnEntrada;
    // The purpose and the form of emission the screen names, in both regimes.
    ide.finNFe = FinalidadeDaEscolha(venda.finalidade);
    const TfscTipoEmissao forma = FormaEmissaoDaEscolha(venda.formaEmissao);
    if (forma != teNormal) {
      ide.dhCont = Data(QDateTime(agora.date(), QTime(0, 0)));
      ide.xJust = "WEB SERVICE EM MANUTENÇÃO";
    }
    ide.tpEmis = forma;
    FNFe.Configuracoes().Geral().SetFormaEmissao(forma);
    // The time of emission, in both regimes.
    ide.dEmi = Data(agora);
    if (normal) {
      nfe.infNFe.Versao = 4.00;
      ide.verProc = "4.00";
      ide.tpAmb = FAmbiente().trimmed() == QLatin1String("1") ? taProducao : taHomologacao;
    } else {
      ide.verProc = "3.2.1";
      ide.tpAmb = e.Texto("Ambiente").trimmed() == QLatin1String("1") ? taProducao : taHomologacao;
    }

    // Issuer
    TEmit& em = nfe.Emit;
    em.CNPJCPF = S(e.Texto("Cnpj"));
    em.xNome = S(e.Texto("Nome"));
    em.xFant = S(e.Texto("Fantasia"));
    em.IE = S(e.Texto("IE"));
    em.EnderEmit.xLgr = S(e.Texto("Endereco"));
    em.EnderEmit.nro = S(e.Texto("Numero"));
    em.EnderEmit.xBairro = S(e.Texto("Bairro"));
    em.EnderEmit.cMun = codMun;
    em.EnderEmit.xMun = S(e.Texto("Municipio"));
    em.EnderEmit.UF = S(e.Texto("UF"));
    em.EnderEmit.CEP = LerInteiroTela(e.Texto("Cep"));
    em.EnderEmit.cPais = e.Inteiro("CPais");
    em.EnderEmit.xPais = S(e.Texto("Pais"));
    em.EnderEmit.fone = S(e.Texto("Fone"));
    em.CRT = normal ? crtRegimeNormal : crtSimplesNacional;

    // Recipient
    TDest& d = nfe.Dest;
    d.CNPJCPF = S(venda.destCnpjCpf);
    d.xNome = normal && FAmbiente() != QLatin1String("1")
                  ? "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                  : S(venda.destNome);
    d.EnderDest.xLgr = S(venda.destEndereco);
    d.EnderDest.nro = S(venda.destNumero);
    d.EnderDest.xCpl = S(venda.destComplemento);
    d.EnderDest.xBairro = S(venda.destBairro);
    d.EnderDest.cMun = LerInteiroTela(venda.destCodMunicipio);
    d.EnderDest.xMun = S(venda.destMunicipio);
    d.EnderDest.UF = S(venda.destUF);
    d.EnderDest.CEP = LerInteiroTela(RetiraMascara(venda.clienteCep));
    d.EnderDest.cPais = 1058;
    d.EnderDest.xPais = "BRASIL";
    // The phone as the customer's row holds it, in both regimes: rebuilt
    // from the screen's masked field it lost two digits.
    d.EnderDest.fone = S(RetiraMascara(venda.clienteFone));
    d.IE = S(venda.destIE);
    const QString indIE = venda.destIndicadorIE.trimmed();
    if (indIE == QLatin1String("1")) {
      d.indIEDest = inContribuinte;
    } else if (indIE == QLatin1String("2")) {
      d.indIEDest = inIsento;
    } else if (indIE == QLatin1String("9")) {
      d.indIEDest = inNaoContribuinte;
      ide.indPres = pcPresencial;
      ide.indFinal = cfConsumidorFinal;
    }

    // Items and totals
    const TTaxasDoNcm taxasDoNcm = [this, &e](const QString& ncm) {
      return TaxasAproximadas(FDados, e, *FIBPTax, PastaIBPT, ncm);
    };
    if (!MontarItens(nfe, venda, normal, e.Texto("UF"), FDados.QProdutoAtivo, taxasDoNcm, FTributos, somas)) {
      notas.Clear();
      return false;
    }
    const Currency vNF = MontarTotais(nfe, somas);

    // Transport
    TTransp& tr = nfe.Transp;
    tr.modFrete = kModalidadesFrete[venda.tipoFrete >= 0 && venda.tipoFrete <= 5 ? venda.tipoFrete : 0];
    tr.Transporta.CNPJCPF = S(venda.transpCnpj);
    tr.Transporta.xNome = S(venda.transpNome);
    tr.Transporta.IE = S(venda.transpIE);
    tr.Transporta.xEnder = S(venda.transpEndereco);
    tr.Transporta.xMun = S(venda.transpMunicipio);
    tr.Transporta.UF = S(venda.transpUF);
    tr.veicTransp.placa = S(venda.placa.trimmed());
    tr.veicTransp.UF = S(venda.placaUF);
    tr.veicTransp.RNTC.clear();
    TVolCollectionItem& vol = *tr.Vol.Add();
    vol.qVol = venda.volumes.trimmed().isEmpty() ? 0 : LerQuantidadeInteiraTela(venda.volumes, "QUANTIDADE ");
    vol.esp = S(venda.especie);
    vol.marca = S(venda.marca);
    vol.pesoL = Moeda(venda.pesoLiquido.trimmed().isEmpty() ? 0 : LerValorTela(venda.pesoLiquido, "PESO LÍQUIDO "));
    vol.pesoB = Moeda(venda.pesoBruto.trimmed().isEmpty() ? 0 : LerValorTela(venda.pesoBruto, "PESO BRUTO "));

    // Payment
    nfe.pag.Clear();
    TpagCollectionItem& pag = *nfe.pag.Add();
    pag.indPag = venda.indPag == 1 ? ipPrazo : ipVista;
    const int indice = venda.pagamento >= 0 && venda.pagamento <= 16 ? venda.pagamento : 16;
    pag.tPag = kFormas[indice];
    // "99-Outros" names the payment by the description asked for it.
    if (indice == 16) pag.xPag = S(venda.descricaoPagamento99);
    // The payment covers the whole note, its substitution and IPI too.
    pag.vPag = indice == 14 ? Currency() : vNF;
    nfe.pag.vTroco = Currency();
    if (indice == 2 || indice == 3) {
      pag.tpIntegra = static_cast<TtpIntegra>(venda.cartaoTpIntegra);
      pag.CNPJ = S(venda.cartaoCnpj);
      pag.tBand = venda::BandeiraDoCartao(venda.cartaoBandeira);
      pag.cAut = S(venda.cartaoAutorizacao);
    }

    // Billing
    for (const TDuplicataAtivo& dup : venda.duplicatas) {
      if (dup.numero.isEmpty()) continue;
      const QDate venc = QDate::fromString(dup.vencimento.trimmed(), QStringLiteral("dd/MM/yyyy"));
      if (!venc.isValid()) throw std::invalid_argument("'" + S(dup.vencimento) + "' não é uma data válida");
      TDupCollectionItem& d2 = *nfe.Cobr.Dup.Add();
      d2.nDup = S(dup.numero);
      d2.dVenc = EncodeDateTime(venc.year(), venc.month(), venc.day(), 0, 0, 0, 0);
      d2.vDup = Centavos(DeReal(LerNumeroTela(dup.valor)));
    }

    // Additional information
    // The program's texts and the person's, each kept apart from the next.
    QString infCpl = venda.memoContribuinte.trimmed();
    const QString fisco = JuntarTextos(
        normal ? QString() : QStringLiteral("EMPRESA OPTANTE DO SIMPLES NACIONAL - NÃO GERA CRÉDITO DE ICMS. "),
        venda.obsFixaCfop.trimmed());
    nfe.InfAdic.infAdFisco = S(JuntarTextos(fisco, venda.memoFisco));
    const QString cfopFinal = normal ? (venda.itens.empty() ? QString() : venda.itens.back().CFOP) : venda.cfopInicial;
    if (EhCFOPVenda(cfopFinal) && vNF > Currency()) {
      auto valor = [](Currency v) { return Virgula(v.ToDouble()); };
      auto pct = [total = vNF.ToDouble()](Currency v) {
        return Curta(ArredondarABNT(v.ToDouble() * 100 / total, 2));
      };
      infCpl = JuntarTextos(infCpl, "Val Aprox dos Trib. Fed. R$ " + valor(somas.federal) + "(" + pct(somas.federal) +
                                        "%), " + "Trib. Est. R$ " + valor(somas.estadual) + "(" +
                                        pct(somas.estadual) + "%), " + "Trib. Mun. R$ " + valor(somas.municipal) +
                                        "(" + pct(somas.municipal) + "%)" + "Fonte: " + e.Texto("FonteInforma"));
    }
    nfe.InfAdic.infCpl = S(infCpl);
  } catch (...) {
    notas.Clear();
    throw;
  }
  return true;
}

Currency TMontadorNFeAtivo::TotalDaNota(const TDadosVendaAtivo& venda) {
  // Queries of its own: the screen's product search and the shared issuer
  // row stay where they are.
  TConsulta e(FDados);
  e.SetSQL("Select * from emitente with (noLock) where codigo=:P0");
  e.SetParametro(0, FEmitente());
  e.Abrir();
  if (e.Vazia()) return Currency();
  // The regime's builder, as the emission chooses it.
  const bool normal = e.Texto("Campo_1").trimmed().left(1) == QLatin1String("0");
  TNFe nfe;
  nfe.Emit.CRT = normal ? crtRegimeNormal : crtSimplesNacional;
  nfe.infNFe.Versao = normal ? 4.00 : VersaoDFParaNumero(FNFe.Configuracoes().Geral().VersaoDF);
  TConsulta prod(FDados);
  TTributosAtivo semTributos;
  TSomasAtivo somas;
  MontarItens(nfe, venda, normal, e.Texto("UF"), prod, {}, semTributos, somas);
  return MontarTotais(nfe, somas);
}

}  // namespace vizu
