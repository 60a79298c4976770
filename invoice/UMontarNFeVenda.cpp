// The product-sale note builder. Every amount of an item is computed exactly
// and ABNT-rounded to cents once, when the item is built; the note's sums
// add those cents, so each total the note writes is the sum of what its
// items write.
#include "invoice/UMontarNFeVenda.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

#include <cmath>
#include <stdexcept>

#include "app/data/UDados.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UTelasFiscais.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/tables/VIZuIBPTax.h"
#include "invoice/UTributosAproximados.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilMath.h"
#include "foundation/fiscal/fscConversao.h"
#include "invoice/UICMSDoGrupo.h"
#include "invoice/UNumeroTela.h"
#include "invoice/UValoresItem.h"
#include "webservices/report/VIZuDFeDANFeReport.h"
#include "webservices/component/VIZuNFe.h"
#include "invoice/UConversoesVenda.h"

namespace vizu {

// The payment labels in the order of the screen's choices. MontarCobrancaEm takes the two-digit
// code at the front of the entry at the chosen index, so this list and its forma table must keep
// the same order and the same 17 entries.
const std::vector<QString>& TextosPagamento() {
  static const std::vector<QString> textos = {
      "01-Dinheiro", "02-Cheque", "03-Cartão de Crédito", "04-Cartão de Débito", "05-Crédito Loja",
      "10-Vale Alimentação", "11-Vale Refeição", "12-Vale Presente", "13-Vale Combustível",
      "15-Boleto Bancário", "16-Depósito Bancário", "17-Pagamento Instantâneo(PIX)",
      "18-Transferência Bancária,Carteira Digital", "19-Programa de Fidelidade,Cashback, Crédito Virtual",
      "90-Sem pagamento", "98-Regime especial NFF", "99-Outros"};
  return textos;
}

// Two-digit hour and minute, the one form LerHoraSaida reads back.
QString TextoHoraSaida(const QTime& hora) { return hora.toString(QStringLiteral("HH:mm")); }

QTime LerHoraSaida(const QString& texto) {
  // The time as a whole: "12345" or "25:00" is no time.
  QTime hora;
  // Only five characters with a colon in the middle are parsed, so "9:30" or "09:30:00" leave the
  // time invalid and reach the throw.
  if (texto.size() == 5 && texto[2] == ':') hora = QTime::fromString(texto, QStringLiteral("HH:mm"));
  if (!hora.isValid())
    throw std::invalid_argument(
        QStringLiteral("Campo \"Hora saída\": '%1' não é uma hora (escreva como hh:mm)").arg(texto).toStdString());
  return hora;
}

TfscECFModRef ModeloCupomReferenciado(const QString& texto) {
  bool ok = false;
  const TfscECFModRef modelo = TextoParaECFModRef(ok, texto.trimmed().toStdString());
  // An unknown text and one that converts to the empty model are both refused, so a blank field
  // stops the build as well.
  if (!ok || modelo == ECFModRefVazio)
    throw std::invalid_argument(QStringLiteral("Campo \"Modelo\": '%1' não é modelo de cupom fiscal (informe 2B, 2C "
                                               "ou 2D)")
                                    .arg(texto)
                                    .toStdString());
  return modelo;
}

namespace {

using venda::Moeda;
using venda::S;

const QLocale& LocaleBR() {
  static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
  return l;
}

// ",#0.00": thousands point, decimal comma.
QString Formatar(double v, int casas = 2) { return LocaleBR().toString(v, 'f', casas); }
QString Formatar(Currency v, int casas = 2) { return Formatar(v.ToDouble(), casas); }


TDateTime ParaTDateTime(const QDateTime& d) {
  const QDate dt = d.date();
  const QTime h = d.time();
  return EncodeDateTime(dt.year(), dt.month(), dt.day(), h.hour(), h.minute(), h.second(), 0);
}

// The memo's text: its lines, each followed by a line break.
QString TextoMemo(const QStringList& linhas) {
  // Every line gets its own "\r\n", so an empty list gives an empty text and ["a","b"] gives
  // "a\r\nb\r\n".
  QString t;
  for (const QString& l : linhas) t += l + "\r\n";
  return t;
}
// Appending to a memo: the text read, the addition written back.
void Acrescentar(QStringList& memo, const QString& texto) {
  // Example: memo ["a"] and texto "b" give "a\r\nb", split back into ["a","b"]; a texto holding
  // breaks becomes several memo lines.
  const QString novo = TextoMemo(memo) + texto;
  memo = novo.split("\r\n");
  // A text ending in a break splits into an empty last entry; dropping it keeps a blank line from
  // growing in the memo on each append.
  if (!memo.isEmpty() && memo.last().isEmpty()) memo.removeLast();
}

using venda::Avisar;
using venda::BandeiraDoCartao;

// Shows the notice and then throws EAbortSilencioso carrying the field name, so the build stops
// here; Montar's catch empties the note and rethrows it.
[[noreturn]] void Parar(const QString& texto, const QString& campo = {}) {
  Avisar(texto);
  throw EAbortSilencioso(campo, {});
}

// State codes served by the national contingency (SVC-AN); every other
// state uses SVC-RS.
bool UsaSVCAN(int uf) {
  static const int codigos[] = {11, 12, 14, 15, 16, 17, 22, 23, 24, 25, 27, 28, 31, 32, 33, 35, 42, 43, 53};
  for (int c : codigos)
    if (c == uf) return true;
  return false;
}

// Keeps only the digits, so "(11) 2345-6789" becomes "1123456789", the length MontarDestinatario's
// phone switch decides on.
QString Digitos(const QString& t) {
  QString r;
  for (QChar c : t)
    if (c.isDigit()) r += c;
  return r;
}

}  // namespace

TMontadorNFeVenda::TMontadorNFeVenda(TVIZuNFe& nfe, TDados& dados, std::function<QString()> ambiente)
    // The program's clock and random source, which tests pin. The clock
    // reads the issuer's state's time, whatever zone the computer is set to.
    : Relogio([this] { return DataHoraQt(DataHoraAtualNaUF(FNFe)); }),
      Aleatorio([] { return static_cast<int>(NumeroAleatorio(1000)); }),
      PastaIBPT(PastaRaiz() + "ibpt/"),
      FNFe(nfe),
      FDados(dados),
      FAmbiente(std::move(ambiente)),
      FIBPTax(std::make_unique<TVIZuIBPTax>()) {}

TMontadorNFeVenda::~TMontadorNFeVenda() = default;

// The builder always fills the first note of the component's collection; Montar clears the
// collection and adds exactly one before any part is filled.
TNFe& TMontadorNFeVenda::Documento() { return FNFe.NotasFiscais().Items(0)->NFe(); }

bool TMontadorNFeVenda::verificaSeSimplesNacional() const {
  // Only the exact text "1" counts here; BuscarTributacaoProduto and MontarItens test the same
  // field against "0" instead.
  return FDados.QEmitente.Texto("Campo_1") == QLatin1String("1");
}

// Sums, per grid row, the cents MontarItens writes for the product less its discount, so the
// screen's total matches the note's product value before freight, insurance and IPI.
TTotaisGrade TMontadorNFeVenda::totalizarPedido(const std::vector<TItemVendaProduto>& itens) {
  TTotaisGrade t;
  for (const TItemVendaProduto& i : itens) {
    // The cents the note will carry for the row.
    t.descontos += Centavos(i.Desconto);
    t.valorItens += Centavos(i.Total) - Centavos(i.Desconto);
    t.quantidade += i.Qtde;
    ++t.itens;
  }
  // Edit25 gets the plain number with only the point swapped: 1234.5 becomes "1234,50", while
  // Formatar would give "1.234,50".
  t.Edit25 = QString::number(t.valorItens.ToDouble(), 'f', 2).replace('.', ',');
  t.Label61 = Formatar(t.quantidade, 3);
  t.lbTotalDescontos = Formatar(t.descontos);
  return t;
}

std::vector<Currency> TMontadorNFeVenda::RatearValor(const QString& valorDigitado,
                                                     const std::vector<TItemVendaProduto>& itens,
                                                     const QString& campo) {
  std::vector<Currency> pesos;
  // Each item's total in cents is its weight for RatearDigitado. Callers index the result by item
  // position, so it must keep the order of itens.
  for (const TItemVendaProduto& i : itens) pesos.push_back(Centavos(i.Total));
  return RatearDigitado(valorDigitado, pesos, campo);
}

TMontadorNFeVenda::TIPIDoItem TMontadorNFeVenda::IPIDoItem(const TItemVendaProduto& item, Currency frete,
                                                           Currency seguro) {
  TIPIDoItem r;
  // Besides giving the CST, this lookup leaves QTb_TributaProduto on the item's tax row, which the
  // next line and MontarItens read afterwards.
  r.cstIcms = BuscarTributacaoProduto(item.Codigo, item.CFOP);
  // The item's value and discount in cents, as the item carries them.
  r.base = Centavos(item.Total) + frete + seguro - Centavos(item.Desconto);
  const Currency aliquota = DeReal(FDados.QTb_TributaProduto.Real("Aliq_IPI"));
  // A zero or negative rate leaves r.aliquota and r.valor default-constructed, which the code
  // treats as zero, while r.base is still filled for PIS, COFINS and ICMS.
  if (aliquota > Currency()) {
    r.aliquota = aliquota;
    r.valor = PercentualEmCentavos(r.base, aliquota);
  }
  return r;
}

Currency TMontadorNFeVenda::IPIDaVenda(const TDadosVendaProduto& venda) {
  // Freight and insurance are split the same way MontarItens splits them, so this IPI equals the
  // sum of the IPI the items will carry.
  const std::vector<Currency> fretes = RatearValor(venda.frete, venda.itens, "(R$) Frete");
  const std::vector<Currency> seguros = RatearValor(venda.seguro, venda.itens, "(R$) Seguro");
  Currency ipi;
  for (std::size_t k = 0; k < venda.itens.size(); ++k) ipi += IPIDoItem(venda.itens[k], fretes[k], seguros[k]).valor;
  return ipi;
}

void TMontadorNFeVenda::MontarNFe(const TDadosVendaProduto& venda) {
  // Clearing both flags lets MontarItens append the Simples Nacional and information notices
  // again; MontarItens sets them once it has written them.
  FAvisoSimples = false;
  FTextosInformacao = false;
  Montar(venda, true);
}

void TMontadorNFeVenda::MontarNFePrevia(const TDadosVendaProduto& venda) {
  // The preview shows the note as the emission will build it, closing
  // notices included.
  FAvisoSimples = false;
  FTextosInformacao = false;
  Montar(venda, false);
}

// completa decides only whether the withdrawal and delivery places are filled; every other part is
// built in both cases.
void TMontadorNFeVenda::Montar(const TDadosVendaProduto& venda, bool completa) {
  TNotasFiscais& notas = FNFe.NotasFiscais();
  // Clear and then Add leave exactly one empty note, which Documento returns.
  notas.Clear();
  notas.Add();
  try {
    TNFe& nfe = Documento();
    ZerarTotais();
    MontarIdentificacao(nfe, venda);
    MontarEmitente(nfe);
    MontarDestinatario(nfe, venda);
    if (completa) MontarRetiradaEntrega(nfe, venda);
    // Items come before charge and totals because those two read FSomas, which only MontarItens
    // fills.
    MontarItens(nfe, venda);
    MontarCobrancaEm(nfe, venda);
    MontarTotais(nfe, venda);
    MontarTransporte(nfe, venda);
    MontarInfAdicionais(nfe, venda);
  } catch (...) {
    // A stopped build leaves no half-filled note behind.
    notas.Clear();
    throw;
  }
}

void TMontadorNFeVenda::ZerarTotais() {
  // Sums and memos are emptied so that a second build of the same builder does not add onto the
  // first one's totals or texts.
  FSomas = {};
  FMemoInfo.clear();
  FMemoCont.clear();
}

void TMontadorNFeVenda::MontarIdentificacao(TNFe& nfe, const TDadosVendaProduto& venda) {
  TIde& ide = nfe.Ide;
  const int codMun = FDados.QEmitente.Inteiro("CodMunicipio");
  // The state code is the first two digits of the issuer's municipality code; for example, 4312345
  // gives 43.
  ide.cUF = QString::number(codMun).left(2).toInt();
  ide.cMunFG = codMun;
  // The code starts at half the note number, truncated, plus a random draw; note 1001 gives 500
  // plus the draw.
  ide.cNF = static_cast<int>(std::trunc(LerNumeroTela(venda.numeroNota) / 2)) + Aleatorio();
  // The authority refuses a code equal to the number or of a repeated
  // pattern (rule 897): the next code that it takes.
  while (!CodigoNumericoPermitido(ide.cNF, LerInteiroTela(venda.numeroNota), 8))
    ide.cNF = (ide.cNF + 1) % 100000000;
  ide.natOp = S(venda.naturezaOperacao);
  ide.indPag = venda.indPag == QLatin1String("A Prazo") ? ipPrazo : ipVista;
  ide.modelo = LerInteiroTela(venda.modelo);
  ide.serie = LerInteiroTela(venda.serie);
  ide.nNF = LerInteiroTela(venda.numeroNota);
  const QDateTime agora = Relogio();
  ide.dEmi = ParaTDateTime(agora);
  // The exit date and time as the screen shows them, in the issuer's
  // state's time as the emission's is.
  const TDateTime saida =
      venda.saidaIgualEmissao ? ide.dEmi : ParaTDateTime(QDateTime(venda.dataSaida, LerHoraSaida(venda.horaSaida)));
  ide.dSaiEnt = saida;
  ide.hSaiEnt = saida;
  ide.tpNF = venda.tipoDocumento.startsWith(QLatin1String("1")) ? tnSaida : tnEntrada;
  const QChar destino = venda.destinoOperacao.isEmpty() ? QChar('1') : venda.destinoOperacao[0];
  // The screen's destination is read from its first character, and an empty field counts as
  // internal.
  ide.idDest = destino == '2' ? doInterestadual : destino == '3' ? doExterior : doInterna;
  // The CFOP's first digit overrides the screen: destination "2" with CFOP 5102 still gives an
  // internal operation. A CFOP starting with another digit keeps the screen's choice.
  if (venda.cfop.startsWith('5')) ide.idDest = doInterna;
  else if (venda.cfop.startsWith('6')) ide.idDest = doInterestadual;
  else if (venda.cfop.startsWith('7')) ide.idDest = doExterior;
  // Without a DANFE component the print type defaults to portrait.
  ide.tpImp = FNFe.DANFE() ? FNFe.DANFE()->TipoDANFE() : tiRetrato;
  ide.indIntermed = iiSemOperacao;
  if (venda.formaEmissao == QStringLiteral("Contigência")) {
    const TfscTipoEmissao forma =
        UsaSVCAN(FNFe.Configuracoes().WebServices().UFCodigo()) ? teSVCAN : teSVCRS;
    ide.tpEmis = forma;
    // The component's configuration is set to the same form as ide.tpEmis, so the two stay in step
    // for the normal case as well as for contingency.
    FNFe.Configuracoes().Geral().SetFormaEmissao(forma);
    // The contingency start is today's date at midnight in the issuer's state's clock.
    ide.dhCont = ParaTDateTime(QDateTime(agora.date(), QTime(0, 0)));
    ide.xJust = "WEB SERVICE EM MANUTENÇÃO";
  } else {
    ide.tpEmis = teNormal;
    FNFe.Configuracoes().Geral().SetFormaEmissao(teNormal);
  }
  // Only the text "1", after trimming, selects production; every other value, empty included,
  // builds a homologation note.
  ide.tpAmb = FAmbiente().trimmed() == QLatin1String("1") ? taProducao : taHomologacao;
  static const TfscFinalidadeNFe finalidades[] = {fnNormal, fnComplementar, fnAjuste, fnDevolucao};
  // An out-of-range choice is pinned to the ends: 7 gives fnDevolucao and -1 gives fnNormal.
  ide.finNFe = finalidades[std::clamp(venda.finalidade, 0, 3)];
  ide.indFinal = venda.consumidorFinal == 1 ? cfConsumidorFinal : cfNao;
  // Only a sale CFOP takes the screen's presence indicator, clamped to 0..6; any other CFOP gets
  // pcNao.
  ide.indPres = EhCFOPVenda(venda.cfop) ? static_cast<TfscPresencaComprador>(std::clamp(venda.indicadorPresenca, 0, 6))
                                        : pcNao;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "4.0";
  // The references are cleared before being added, so a rebuild carries each chosen reference
  // once.
  ide.NFref.Clear();
  if (venda.referenciarNFe) ide.NFref.Add()->refNFe = S(venda.chaveReferenciada);
  if (venda.referenciarCupom) {
    TNFrefCollectionItem* r = ide.NFref.Add();
    r->RefECF.modelo = ModeloCupomReferenciado(venda.modeloCupom);
    r->RefECF.nECF = S(venda.numeroCupom);
    r->RefECF.nCOO = S(venda.numeroCOO);
  }
  if (venda.referenciarNota1A) {
    TNFrefCollectionItem* r = ide.NFref.Add();
    r->RefNF.cUF = LerInteiroTela(venda.ref1AcUF);
    r->RefNF.AAMM = S(venda.ref1AAMM);
    r->RefNF.CNPJ = S(venda.ref1ACNPJ);
    r->RefNF.modelo = LerInteiroTela(venda.ref1AModelo);
    r->RefNF.serie = LerInteiroTela(venda.ref1ASerie);
    r->RefNF.nNF = LerInteiroTela(venda.ref1ANumero);
  }
}

void TMontadorNFeVenda::MontarEmitente(TNFe& nfe) {
  TConsulta& e = FDados.QEmitente;
  TEmit& em = nfe.Emit;
  em.xNome = S(e.Texto("Nome"));
  em.CNPJCPF = S(e.Texto("Cnpj"));
  em.IE = S(e.Texto("IE"));
  em.xFant = S(e.Texto("Fantasia"));
  em.EnderEmit.xLgr = S(e.Texto("Endereco"));
  em.EnderEmit.nro = S(e.Texto("Numero"));
  em.EnderEmit.xCpl.clear();
  em.EnderEmit.xBairro = S(e.Texto("Bairro"));
  em.EnderEmit.cMun = e.Inteiro("CodMunicipio");
  em.EnderEmit.xMun = S(e.Texto("Municipio"));
  em.EnderEmit.UF = S(e.Texto("UF"));
  em.EnderEmit.CEP = LerInteiroTela(e.Texto("Cep"));
  em.EnderEmit.cPais = e.Inteiro("CPais");
  em.EnderEmit.xPais = "BRASIL";
  em.EnderEmit.fone = S(e.Texto("Fone"));
  // The regime comes from verificaSeSimplesNacional, so only an issuer marked "1" is written as
  // Simples Nacional.
  em.CRT = verificaSeSimplesNacional() ? crtSimplesNacional : crtRegimeNormal;
}

void TMontadorNFeVenda::MontarDestinatario(TNFe& nfe, const TDadosVendaProduto& venda) {
  TDest& d = nfe.Dest;
  d.CNPJCPF = S(venda.destCnpjCpf);
  // In homologation the recipient's name is replaced by the fixed notice, whatever name was typed.
  d.xNome = FAmbiente().trimmed() == QLatin1String("1")
                ? S(venda.destNome)
                : "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
  d.EnderDest.xLgr = S(venda.destEndereco);
  d.EnderDest.nro = S(venda.destNumero);
  d.EnderDest.xCpl = S(venda.destComplemento);
  d.EnderDest.xBairro = S(venda.destBairro);
  d.EnderDest.cMun = LerInteiroTela(venda.destCodMunicipio);
  d.EnderDest.xMun = S(venda.destMunicipio);
  d.EnderDest.UF = S(venda.destUF);
  // The mask is removed before the number is read, so "01234-567" is read as 1234567.
  d.EnderDest.CEP = LerInteiroTela(RetiraMascara(venda.destCep));
  d.EnderDest.cPais = 1058;
  d.EnderDest.xPais = "BRASIL";
  if (!venda.destISUF.trimmed().isEmpty()) d.ISUF = S(venda.destISUF);
  // Indicator "9" also sets the note's presence and final-consumer fields, overwriting
  // MontarIdentificacao's choice, so this must run after it.
  const QString indicador = venda.destIndicadorIE.trimmed();
  if (indicador == QLatin1String("1")) {
    d.IE = S(venda.destIE);
    d.indIEDest = inContribuinte;
  } else if (indicador == QLatin1String("2")) {
    d.indIEDest = inIsento;
  } else if (indicador == QLatin1String("9")) {
    d.indIEDest = inNaoContribuinte;
    nfe.Ide.indPres = pcPresencial;
    nfe.Ide.indFinal = cfConsumidorFinal;
    if (!venda.destIE.trimmed().isEmpty()) d.IE = S(venda.destIE);
  }
  const QString f = Digitos(venda.destFone);
  // Example: "23456789" gives "002345-6789", and the 11 digits "11923456789" give "1192345-6789";
  // any other length leaves the phone empty.
  switch (f.size()) {
    case 8: d.EnderDest.fone = S("00" + f.mid(0, 4) + "-" + f.mid(4, 4)); break;
    case 9: d.EnderDest.fone = S("00" + f.mid(0, 5) + "-" + f.mid(5, 4)); break;
    case 10: d.EnderDest.fone = S(f.mid(0, 6) + "-" + f.mid(6, 4)); break;
    case 11: d.EnderDest.fone = S(f.mid(0, 7) + "-" + f.mid(7, 4)); break;
    default: d.EnderDest.fone.clear(); break;
  }
}

void TMontadorNFeVenda::MontarRetiradaEntrega(TNFe& nfe, const TDadosVendaProduto& venda) {
  // Withdrawal and delivery take the same typed address, so a note with both carries the same
  // place twice.
  auto preencher = [&](TLocalNFe& l) {
    l.CNPJCPF = S(venda.localCnpjCpf);
    l.xLgr = S(venda.localLogradouro);
    l.nro = S(venda.localNumero);
    l.xCpl = S(venda.localComplemento);
    l.xBairro = S(venda.localBairro);
    l.cMun = LerInteiroTela(venda.localCodMunicipio);
    l.xMun = S(venda.localMunicipio);
    l.UF = S(venda.localUF);
  };
  if (venda.localRetirada) preencher(nfe.Retirada);
  if (venda.localEntrega) preencher(nfe.Entrega);
}

QString TMontadorNFeVenda::BuscarTributacaoProduto(int produto, const QString& cfop) {
  // One rule for both regimes, in a fixed order: a normal-regime issuer uses
  // the rows without regime, a Simples Nacional issuer the rows marked "1";
  // among several, the one registered first.
  TConsulta& q = FDados.QTb_TributaProduto;
  // Issuer "0" uses rows with no regime; any other value uses the rows marked "1". Ordering by the
  // row id makes the first registered row the one read.
  if (FDados.QEmitente.Texto("Campo_1") == QLatin1String("0")) {
    q.SetSQL(
        "select * from Tb_TribProduto with (noLock) where id_produto =:P0 and cfop=:P1 "
        "and (RegimeTributacao is null or RegimeTributacao='') order by Id_TbTribPord");
  } else {
    q.SetSQL(
        "select * from Tb_TribProduto with (noLock) where id_produto =:P0 and cfop=:P1 "
        "and RegimeTributacao=:P2 order by Id_TbTribPord");
    q.SetParametro(2, QStringLiteral("1"));
  }
  q.SetParametro(0, produto);
  q.SetParametro(1, cfop);
  q.Abrir();
  // No tax row for the product and CFOP stops the build with a notice rather than writing a note
  // without taxes.
  if (q.Vazia()) Parar(QStringLiteral("Necessário configurar parâmetros fiscais do produto"));
  // The CST is kept for MontarTotais, which looks at the last lookup made during the build.
  FUltimoCstIcms = q.Texto("Cst_Icms");
  return FUltimoCstIcms;
}

void TMontadorNFeVenda::VerificaCadCFOP(int produto, const QString& cfop) {
  const QString regime = FDados.QEmitente.Texto("Campo_1");
  // An issuer regime other than "0" or "1" returns without checking.
  if (regime != QLatin1String("0") && regime != QLatin1String("1")) return;
  TConsulta& q = FDados.QTb_TributaProduto;
  if (regime == QLatin1String("0")) {
    // Here P0 is the CFOP and P1 the product, the reverse of the order in BuscarTributacaoProduto.
    q.SetSQL(
        "select * from Tb_TribProduto with (noLock)\nwhere cfop=:P0 and Id_produto=:P1\n"
        "and (RegimeTributacao is null or RegimeTributacao='')");
  } else {
    q.SetSQL(
        "select * from Tb_TribProduto with (noLock) where cfop=:P0 and Id_produto=:P1 and RegimeTributacao=:P2");
    q.SetParametro(2, QStringLiteral("1"));
  }
  q.SetParametro(0, cfop);
  q.SetParametro(1, produto);
  q.Abrir();
  if (q.Vazia()) {
    Parar(QStringLiteral("Operação não permitida\rMotivo : O ítem selecionado, não tem CFOP Associado ou\r"
                         "não fora informado a natureza da operação"),
          QStringLiteral("edDescricao"));
  }
}

void TMontadorNFeVenda::MontarItens(TNFe& nfe, const TDadosVendaProduto& venda) {
  nfe.Det.Clear();
  // A normal-regime issuer writes the ICMS code as a CST, and every other one as a CSOSN.
  const bool normal = FDados.QEmitente.Texto("Campo_1") == QLatin1String("0");
  // Freight and insurance are split once for all items, and fretes[k] and seguros[k] belong to
  // itens[k].
  const std::vector<Currency> fretes = RatearValor(venda.frete, venda.itens, "(R$) Frete");
  const std::vector<Currency> seguros = RatearValor(venda.seguro, venda.itens, "(R$) Seguro");
  const QChar destino = venda.destinoOperacao.isEmpty() ? QChar('1') : venda.destinoOperacao[0];
  TConsulta& prod = FDados.QProdutos;
  TConsulta& trib = FDados.QTb_TributaProduto;
  int nItem = 1;
  // nItem counts from 1 alongside k, so item numbers follow the order of the grid.
  for (std::size_t k = 0; k < venda.itens.size(); ++k, ++nItem) {
    const TItemVendaProduto& item = venda.itens[k];
    TDetCollectionItem& det = *nfe.Det.Add();
    prod.SetSQL("Select * from Produtos with (noLock) where codigo=:P0");
    prod.SetParametro(0, item.Codigo);
    prod.Abrir();
    // A product code missing from Produtos throws runtime_error, which Montar turns into an empty
    // collection before rethrowing.
    if (prod.Vazia()) throw std::runtime_error("Produto " + std::to_string(item.Codigo) + " não encontrado");
    TProd& p = det.Prod;
    const QString interno = prod.Texto("CodInterno");
    // The internal code is preferred; without one, the product's numeric code is written.
    p.cProd = S(interno.isEmpty() ? QString::number(prod.Inteiro("Codigo")) : interno);
    p.nItem = nItem;
    const QString barras = prod.Texto("CodigoBarras");
    p.cEAN = barras.isEmpty() ? "SEM GTIN" : S(barras);
    p.cEANTrib = p.cEAN;
    p.xProd = S(item.Descricao);
    // A null infAdicProduto is read as empty, and CalcularFCP later prefixes its notices with this
    // same text.
    const QString infProduto = prod.Campo("infAdicProduto").isNull() ? QString() : prod.Texto("infAdicProduto");
    det.infAdProd = S(infProduto);
    const QString ncm = prod.Texto("NCM");
    p.NCM = S(ncm);
    p.CFOP = S(item.CFOP);
    p.uCom = S(prod.Texto("Unidade"));
    p.uTrib = p.uCom;
    // The item's value and discount in cents, whoever made the row.
    const Currency total = Centavos(item.Total);
    const Currency desconto = Centavos(item.Desconto);
    p.qCom = item.Qtde;
    p.qTrib = item.Qtde;
    p.vUnCom = item.Preco.ToDouble();
    p.vProd = total;
    p.vUnTrib = item.Preco.ToDouble();
    p.CEST = S(prod.Texto("CEST"));

    // Fuel items need an ANP code; a code that is not a number is written as 0 rather than
    // stopping the build.
    if (EhCFOPCombustivel(item.CFOP)) {
      const QString anp = prod.Texto("Cod_Anp");
      if (anp.trimmed().isEmpty()) Parar(QStringLiteral("Codigo produto ANP inválido"));
      bool ok = false;
      const int codigoAnp = anp.trimmed().toInt(&ok);
      p.comb.cProdANP = ok ? codigoAnp : 0;
      p.comb.UFcons = S(prod.Texto("UFCombustivel"));
      p.comb.descANP = "GLP";
      p.comb.pGLP = DeReal(prod.Real("pGLP"));
      p.comb.pGNn = DeReal(prod.Real("pGNn"));
      p.comb.pGNi = DeReal(prod.Real("pGNi"));
      p.comb.vPart = DeReal(prod.Real("vPart"));
      p.comb.origComb.Clear();
      // Two origin entries, imported and national, are written, each with the product's fuel state
      // and 100 percent.
      for (TindImport ind : {iiImportado, iiNacional}) {
        TorigCombCollectionItem* o = p.comb.origComb.Add();
        o->indImport = ind;
        o->cUFOrig = SiglaUFParaCodigoUF(S(prod.Texto("UFCombustivel")));
        o->pOrig = Currency(100);
      }
      const double pesoL = prod.Real("PesoL");
      // The weight per unit must be positive, because it divides the price below.
      if (!(pesoL > 0))
        Parar(QStringLiteral("Para o Grupo de Combustíveis, definir o preço por Kg e Unidade tributária."));
      p.uTrib = "KG";
      // Example: weight 13, quantity 2 and price 100.00 give 26 KG taxed at about 7.6923 per KG,
      // so the taxed value still equals quantity times price.
      p.qTrib = DeReal(pesoL) * item.Qtde;
      p.vUnTrib = item.Preco.ToDouble() / pesoL;
    }

    p.vDesc = desconto;
    const Currency seguro = seguros[k];
    const Currency frete = fretes[k];
    p.vSeg = seguro;
    p.vFrete = frete;

    if (!item.Pedido.isEmpty()) {
      p.xPed = S(item.Pedido);
      p.nItemPed = S(item.ItemPedido);
    }

    // The note's sums add the values just written to the item, which keeps each total equal to the
    // sum of its items.
    FSomas.produtos += total;
    FSomas.descontos += desconto;
    FSomas.frete += frete;
    FSomas.seguro += seguro;

    // IPI
    const TIPIDoItem ipiItem = IPIDoItem(item, frete, seguro);
    // IPIDoItem also reran the tax lookup, so the trib reads below see this item's row.
    const QString cst = ipiItem.cstIcms;
    const Currency baseItem = ipiItem.base;
    TIPI& ipi = det.Imposto.IPI;
    ipi.CST = ConverteCSTIPI(trib.Texto("Cst_IPI"));
    ipi.cEnq = S(trib.Texto("cEnqIPI"));
    const Currency valorIpi = ipiItem.valor;
    // Without a rate, the base, quantity, unit value and rate are zeroed so that the item carries
    // only its CST and framing code.
    if (!(ipiItem.aliquota > Currency())) {
      ipi.vBC = ipi.qUnid = ipi.vUnid = ipi.pIPI = Currency();
    } else {
      ipi.pIPI = ipiItem.aliquota;
      ipi.vBC = baseItem;
    }
    ipi.vIPI = valorIpi;
    FSomas.ipi += valorIpi;

    // ICMS code and origin (the product's)
    TICMS& icms = det.Imposto.ICMS;
    // Only one of CST and CSOSN is set, following the issuer's regime.
    if (normal) icms.CST = ConverteCSTIcms(cst);
    else icms.CSOSN = ConverteCSOSN(cst);
    bool origemOk = false;
    const TfscOrigemMercadoria origem = TextoParaOrigemMercadoria(origemOk, S(prod.Texto("OrigemP").trimmed()));
    // An origin text that does not convert falls back to national.
    icms.orig = origemOk ? origem : oeNacional;
    icms.modBC = dbiValorOperacao;

    // Fuel-sale monophase (CST 61); summed with the other ICMS amounts below.
    const bool monofasicoVenda = cst.toUpper() == QLatin1String("CST61") && EhCFOPVendaCombustivel(item.CFOP);
    // Example: ad rem 1.50 and a taxed quantity of 26 KG give a retained monophase ICMS of 39.00.
    if (monofasicoVenda) {
      icms.qBCMonoRet = p.qTrib;
      icms.adRemICMSRet = DeReal(trib.Real("ad_rem"));
      icms.vICMSMonoRet = ProdutoEmCentavos(icms.adRemICMSRet, icms.qBCMonoRet);
    }

    // ICMS rate and base
    Currency aliq, baseIcms;
    // Destination "3", or a zero rate, leaves aliq at zero, and the ICMS base then stays zero too.
    if (destino == '1' && trib.Real("Aliq_Icms") > 0) aliq = DeReal(trib.Real("Aliq_Icms"));
    else if (destino == '2' && trib.Real("Aliq_IcmsFE") > 0) aliq = DeReal(trib.Real("Aliq_IcmsFE"));
    // The IPI enters the ICMS base only when the sale asks for it: a base of 105.00 with an IPI of
    // 10.50 becomes 115.50.
    if (aliq > Currency()) baseIcms = baseItem + (venda.ipiNaBaseIcms ? valorIpi : Currency());

    // Interstate GLP
    if (destino == '2' && prod.Texto("Cod_Anp").trimmed() == QLatin1String("210203001") &&
        (cst == QLatin1String("CST60") || cst == QLatin1String("CST61"))) {
      // The interstate GLP case forces the CST and a fixed 18 percent ST rate, with the retained
      // and destination ST amounts zeroed.
      icms.CST = cst == QLatin1String("CST60") ? cst60 : cst61;
      icms.vBCSTRet = icms.vBCSTDest = icms.vICMSSTDest = icms.vICMSSTRet = Currency();
      icms.pST = Currency(18);
    }

    icms.vBC = baseIcms;
    icms.pICMS = aliq;
    // With a zero rate the value is computed on a zero base.
    icms.vICMS = PercentualEmCentavos(baseIcms, aliq);

    if (EhCFOPVenda(item.CFOP)) {
      // The lookup is rerun for sale CFOPs, which positions the tax row again for CalcularFCP.
      const QString cstVenda = BuscarTributacaoProduto(item.Codigo, item.CFOP);
      // FCP and retained FCP-ST belong to internal operations only.
      if (destino == '1') CalcularFCP(det, cstVenda, total, baseItem, infProduto);
    } else if (EhCFOPCombustivel(item.CFOP)) {
      // Only fuel CFOPs that are not sales reach the retained ST rule.
      CalcularICMSSTRetido(det, baseItem);
    }

    // The ICMS group is settled: the item keeps the amounts its group
    // writes, and only those feed the note's totals (a CSOSN 102 or CST 60
    // item carries no base or value of its own ICMS).
    ManterICMSDoGrupo(icms, nfe.Emit.CRT, nfe.infNFe.Versao);
    // These sums read the ICMS fields after ManterICMSDoGrupo, so amounts the item's group does
    // not write never reach the totals.
    FSomas.baseIcms += icms.vBC;
    FSomas.icms += icms.vICMS;
    FSomas.fcp += icms.vFCP;
    FSomas.fcpSTRet += icms.vFCPSTRet;
    // The monophase quantity and value enter the sums only for fuel-sale CST 61 items.
    if (monofasicoVenda) {
      FSomas.qMonofasico += icms.qBCMonoRet;
      FSomas.icmsMonofasico += icms.vICMSMonoRet;
    }

    // PIS and COFINS
    TPIS& pis = det.Imposto.PIS;
    pis.CST = ConverteCSTPis(trib.Texto("Cst_Pis"));
    Currency valorPis;
    // A zero or negative PIS rate zeroes its rate, base and value; the CST is still written.
    if (!(trib.Real("Aliq_Pis") > 0)) {
      pis.pPIS = pis.vBC = pis.vPIS = Currency();
    } else {
      pis.pPIS = DeReal(trib.Real("Aliq_Pis"));
      pis.vBC = baseItem;
      // Example: a base of 105.00 at 1.65% gives about 1.73.
      valorPis = PercentualEmCentavos(baseItem, pis.pPIS);
      pis.vPIS = valorPis;
    }
    FSomas.pis += valorPis;
    TCOFINS& cofins = det.Imposto.COFINS;
    cofins.CST = ConverteCSTCofins(trib.Texto("Cst_Cofins"));
    Currency valorCofins;
    if (!(trib.Real("Aliq_Cofins") > 0)) {
      cofins.pCOFINS = cofins.vBC = cofins.vCOFINS = Currency();
    } else {
      cofins.pCOFINS = DeReal(trib.Real("Aliq_Cofins"));
      cofins.vBC = baseItem;
      valorCofins = PercentualEmCentavos(baseItem, cofins.pCOFINS);
      cofins.vCOFINS = valorCofins;
    }
    FSomas.cofins += valorCofins;

    // Interstate share for a final consumer who does not pay ICMS
    if (destino == '2' && venda.consumidorFinal == 1 && venda.destIndicadorIE == QLatin1String("9")) {
      // The rates come from the same tax row as the item's other taxes.
      const Currency pFCP = DeReal(trib.Real("pFCP"));
      const Currency aliqInterna = DeReal(trib.Real("Aliq_Icms"));
      const Currency aliqInter = DeReal(trib.Real("Aliq_IcmsFE"));
      const Currency fcpDest = PercentualEmCentavos(baseIcms, pFCP);
      // Example: base 1000.00, internal 18% and interstate 12% give a difference of 60.00, of
      // which 20% (12.00) goes to the origin state and 80% (48.00) to the destination state.
      const Currency diferenca = PercentualEmCentavos(baseIcms, aliqInterna - aliqInter);
      const Currency origemParte = PercentualEmCentavos(diferenca, 20);
      const Currency destinoParte = PercentualEmCentavos(diferenca, 80);
      TICMSUFDest& u = det.Imposto.ICMSUFDest;
      u.vBCUFDest = baseIcms;
      u.pFCPUFDest = pFCP;
      u.pICMSUFDest = aliqInterna;
      u.pICMSInter = aliqInter;
      u.pICMSInterPart = Currency(80);
      u.vFCPUFDest = fcpDest;
      u.vICMSUFDest = destinoParte;
      u.vICMSUFRemet = origemParte;
      // Each qualifying item appends its own line to the fiscal memo, so a note with several such
      // items repeats the notice.
      Acrescentar(FMemoInfo, "  Total vFCP : " + Formatar(fcpDest) + ". ");
      FSomas.fcpUFDest += fcpDest;
      FSomas.icmsUFDest += destinoParte;
      FSomas.icmsUFRemet += origemParte;
    }

    // The approximate-tax value is computed only for sale CFOPs.
    if (EhCFOPVenda(item.CFOP)) CalcularTributoAproximado(det, ncm);
  }

  // Closing
  FSomas.valorNota = FSomas.produtos + FSomas.frete + FSomas.seguro + FSomas.ipi - FSomas.descontos;
  // The flags stop a later MontarItens call from appending the same notices when MontarNFe or
  // MontarNFePrevia has not cleared them first.
  if (FDados.QEmitente.Texto("Campo_1") == QLatin1String("1") && !FAvisoSimples)
    Acrescentar(FMemoInfo, QStringLiteral(" * EMPRESA OPTANTE DO SIMPLES NACIONAL - NÃO GERA CRÉDITO DE ICMS. "));
  // The order note uses the last item's order only.
  if (!venda.itens.empty() && !venda.itens.back().Pedido.isEmpty() && !FTextosInformacao)
    Acrescentar(FMemoCont, " Pedido " + PedidoComItem(venda.itens.back().Pedido, venda.itens.back().ItemPedido));
  if (FSomas.tributosAproximados > Currency() && !FTextosInformacao) {
    Acrescentar(FMemoInfo, "  ** Valor Trib. Aprox. " + Formatar(FSomas.tributosAproximados) +
                               " Fonte Informação : " + FDados.QEmitente.Texto("FonteInforma") + ". ");
  }
  // The flags are set even when nothing was appended.
  FAvisoSimples = true;
  FTextosInformacao = true;
  TConsulta& cfop = FDados.QCFOP;
  cfop.SetSQL("Select * from CADCFOP with (noLock) where CFOP=:P0");
  cfop.SetParametro(0, venda.cfop);
  cfop.Abrir();
  // A CFOP missing from CADCFOP still appends the separators with no fixed text.
  Acrescentar(FMemoCont, ".  " + (cfop.Vazia() ? QString() : cfop.Texto("OBS_FIXA")) + ". ");
}

void TMontadorNFeVenda::RegraFCPSTRetido(TDetCollectionItem& det, Currency baseItem) {
  TConsulta& trib = FDados.QTb_TributaProduto;
  // All three fields must be positive for a value; otherwise every retained FCP field ends at
  // zero.
  const Currency pFCP = DeReal(trib.Real("pFCP"));
  const Currency valor =
      trib.Real("vPERCICMSRETST") > 0 && trib.Real("VPERCICMSDESTST") > 0 && pFCP > Currency()
          ? PercentualEmCentavos(baseItem, pFCP)
          : Currency();
  // The base and the rate the value was computed with, each in its field.
  TICMS& icms = det.Imposto.ICMS;
  // Base and rate are written only when a value came out, so a zero value leaves none of the three
  // fields filled.
  const bool calculado = valor > Currency();
  icms.vBCFCPSTRet = calculado ? baseItem : Currency();
  icms.pFCPSTRet = calculado ? pFCP : Currency();
  icms.vFCPSTRet = valor;
}

void TMontadorNFeVenda::CalcularFCP(TDetCollectionItem& det, const QString& cstIcms, Currency total,
                                    Currency baseItem, const QString& infProduto) {
  TConsulta& trib = FDados.QTb_TributaProduto;
  TICMS& icms = det.Imposto.ICMS;
  const Currency pFCP = DeReal(trib.Real("pFCP"));
  // The tax notices follow the product's own text.
  auto infAdProd = [&](const QString& aviso) { det.infAdProd = S(infProduto + aviso); };
  // CST 60 and 61 zero every retained ST field first, and then let RegraFCPSTRetido decide the
  // retained FCP.
  if (cstIcms == QLatin1String("CST60") || cstIcms == QLatin1String("CST61")) {
    icms.CST = cstIcms == QLatin1String("CST60") ? cst60 : cst61;
    icms.vBCSTRet = icms.vICMSSTRet = icms.vBCSTDest = icms.vICMSSTDest = icms.vFCPSTRet = Currency();
    RegraFCPSTRetido(det, baseItem);
  } else if (cstIcms == QLatin1String("CST500")) {
    // CST 500 uses the item's total, not the base with freight and insurance. A nonzero but
    // negative rate fills the rate fields and leaves the value at zero.
    if (!pFCP.EhZero()) {
      icms.pST = pFCP;
      icms.vBCFCPSTRet = total;
      icms.pFCPSTRet = pFCP;
      // Example: a total of 200.00 at 2% gives a retained FCP of 4.00.
      const Currency valor = pFCP > Currency() ? PercentualEmCentavos(total, pFCP) : Currency();
      icms.vFCPSTRet = valor;
      FSomas.baseFcpSTRet += total;
      infAdProd(" BC FCP STRet : " + Formatar(total) + " | vFCPSTRet " + Formatar(valor));
      // The running total with this item's value (the note's sum takes it
      // once the item's group is settled).
      Acrescentar(FMemoInfo, "  Total BC FCPSTRet : " + Formatar(FSomas.baseFcpSTRet) + " | Total vFCP : " +
                                 Formatar(FSomas.fcpSTRet + valor) + ". ");
    } else {
      icms.pST = icms.vBCFCPSTRet = icms.pFCPSTRet = icms.vFCPSTRet = Currency();
    }
  } else if (cstIcms == QLatin1String("CST00") || cstIcms == QLatin1String("CST10") ||
             cstIcms == QLatin1String("CST20")) {
    Currency valor;
    // The rate applies to the item's total. Without a rate the notice is still written, showing
    // zero values.
    if (pFCP > Currency()) {
      icms.pFCP = pFCP;
      valor = PercentualEmCentavos(total, pFCP);
      icms.vFCP = valor;
    }
    // infAdProd replaces the item's text with the product's text plus this notice, so only the
    // last notice written for the item remains.
    infAdProd(" pFCP : " + Formatar(pFCP) + " | VFCP " + Formatar(valor) + ". ");
  }
}

void TMontadorNFeVenda::CalcularICMSSTRetido(TDetCollectionItem& det, Currency baseItem) {
  TConsulta& trib = FDados.QTb_TributaProduto;
  const QString cst = trib.Texto("Cst_Icms");
  // Only CST 60 and 61 rows change the item; any other row leaves the ICMS as MontarItens set it.
  if (cst != QLatin1String("CST60") && cst != QLatin1String("CST61")) return;
  TICMS& icms = det.Imposto.ICMS;
  icms.CST = cst == QLatin1String("CST60") ? cst60 : cst61;
  icms.vBCSTRet = icms.vICMSSTRet = icms.vBCSTDest = icms.vICMSSTDest = icms.vFCPSTRet = icms.pST =
      icms.vICMSSubstituto = Currency();
  if (cst == QLatin1String("CST61")) {
    // The ad rem rate is the tax row's, as in a fuel sale.
    icms.qBCMonoRet = det.Prod.qTrib;
    // qTrib is already in KG for fuel items, so the ad rem rate applies per KG.
    icms.adRemICMSRet = DeReal(trib.Real("ad_rem"));
    icms.vICMSMonoRet = ProdutoEmCentavos(icms.adRemICMSRet, icms.qBCMonoRet);
  }
  RegraFCPSTRetido(det, baseItem);
}

void TMontadorNFeVenda::CalcularTributoAproximado(TDetCollectionItem& det, const QString& ncm) {
  // An NCM missing from the table only warns; the item then keeps no approximate-tax value, and
  // the note's sum does not grow.
  const std::optional<TTaxasAproximadas> taxas = TaxasAproximadas(FDados, FDados.QEmitente, *FIBPTax, PastaIBPT, ncm);
  if (!taxas) {
    Avisar(QStringLiteral("Atenção o NCM deste produto não foi localizado na tabela universal do IBPT\r"
                          "Necessário cadastro manualmente."));
    return;
  }
  // The item's value less its discount, as the item carries them.
  const Currency valor = TributoAproximado(det.Prod.vProd - det.Prod.vDesc, *taxas).total;
  // Each item's value is also added to the note's sum, which MontarTotais writes and the closing
  // notice shows.
  det.Imposto.vTotTrib = valor;
  FSomas.tributosAproximados += valor;
}

// Rebuilds only the payment and bill from the sums of the last build, so Montar must have run
// first.
void TMontadorNFeVenda::MontarCobranca(const TDadosVendaProduto& venda) { MontarCobrancaEm(Documento(), venda); }

void TMontadorNFeVenda::MontarCobrancaEm(TNFe& nfe, const TDadosVendaProduto& venda) {
  // The payment group is cleared, so a rebuild holds a single payment line.
  nfe.pag.Clear();
  TpagCollectionItem& pag = *nfe.pag.Add();
  pag.indPag = venda.indPag == QLatin1String("A Prazo") ? ipPrazo : ipVista;
  static const TfscFormaPagamento formas[] = {
      fpDinheiro,          fpCheque,          fpCartaoCredito,     fpCartaoDebito,         fpCreditoLoja,
      fpValeAlimentacao,   fpValeRefeicao,    fpValePresente,      fpValeCombustivel,      fpBoletoBancario,
      fpDepositoBancario,  fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade, fpSemPagamento,
      fpRegimeEspecial,    fpOutro};
  // The index is clamped to 0..16, the positions shared by formas and TextosPagamento.
  const int indice = std::clamp(venda.pagamento, 0, 16);
  pag.tPag = formas[indice];
  if (indice == 16) pag.xPag = S(venda.descricaoPagamento99);
  // Index 14, the "90" entry, carries no amount; every other form pays the whole note value.
  pag.vPag = indice == 14 ? Currency() : FSomas.valorNota;
  nfe.pag.vTroco = Currency();
  // The card fields are filled only for the "03" and "04" entries, found by the label's code
  // rather than by index.
  const QString codigo = TextosPagamento()[indice].left(2);
  if (codigo == QLatin1String("03") || codigo == QLatin1String("04")) {
    pag.tpIntegra = static_cast<TtpIntegra>(std::clamp(venda.cartaoTpIntegra, 0, 2));
    pag.CNPJ = S(venda.cartaoCnpj);
    pag.cAut = S(venda.cartaoAutorizacao);
    pag.tBand = BandeiraDoCartao(venda.cartaoBandeira);
  }
  // Without installments neither the bill nor the installments are written.
  if (venda.duplicatas.empty()) return;
  // The bill carries this build's totals: products, freight, insurance and
  // IPI, less the discounts.
  const Currency bruto = FSomas.produtos + FSomas.frete + FSomas.seguro + FSomas.ipi;
  // The net value equals the note value that MontarItens computed, since both add the same sums.
  nfe.Cobr.Fat.nFat = S(venda.fatura);
  nfe.Cobr.Fat.vOrig = bruto;
  nfe.Cobr.Fat.vDesc = FSomas.descontos;
  nfe.Cobr.Fat.vLiq = bruto - FSomas.descontos;
  nfe.Cobr.Dup.Clear();
  int n = 1;
  for (const TDuplicataVenda& d : venda.duplicatas) {
    TDupCollectionItem& dup = *nfe.Cobr.Dup.Add();
    // Installments are numbered in order with three digits: "001", "002", and so on.
    dup.nDup = S(QString::number(n++).rightJustified(3, '0'));
    dup.dVenc = EncodeDateTime(d.vencimento.year(), d.vencimento.month(), d.vencimento.day(), 0, 0, 0, 0);
    dup.vDup = Centavos(d.valor);
  }
}

void TMontadorNFeVenda::MontarTotais(TNFe& nfe, const TDadosVendaProduto& venda) {
  TICMSTot& t = nfe.Total.ICMSTot;
  t.vProd = FSomas.produtos;
  t.vNF = FSomas.valorNota;
  t.vDesc = FSomas.descontos;
  t.vFrete = FSomas.frete;
  t.vSeg = FSomas.seguro;
  t.vPIS = FSomas.pis;
  t.vCOFINS = FSomas.cofins;
  t.vIPI = FSomas.ipi;
  t.vBC = FSomas.baseIcms;
  t.vICMS = FSomas.icms;
  t.vFCP = FSomas.fcp;
  t.vTotTrib = FSomas.tributosAproximados;
  t.vFCPUFDest = FSomas.fcpUFDest;
  t.vICMSUFRemet = FSomas.icmsUFRemet;
  t.vICMSUFDest = FSomas.icmsUFDest;
  t.vFCPSTRet = FSomas.fcpSTRet;
  // The monophase totals depend on the CST of the last tax lookup and on the first item's CFOP,
  // not on every item.
  if (FUltimoCstIcms.toUpper() == QLatin1String("CST61") && !venda.itens.empty() &&
      EhCFOPVendaCombustivel(venda.itens.front().CFOP)) {
    t.qBCMonoRet = FSomas.qMonofasico;
    t.vICMSMonoRet = FSomas.icmsMonofasico;
  }
}

void TMontadorNFeVenda::MontarTransporte(TNFe& nfe, const TDadosVendaProduto& venda) {
  TTransp& t = nfe.Transp;
  // An empty field and any character outside '0' to '4' give no freight.
  const QChar m = venda.tipoFrete.isEmpty() ? QChar('9') : venda.tipoFrete[0];
  t.modFrete = m == '0'   ? mfContaEmitente
               : m == '1' ? mfContaDestinatario
               : m == '2' ? mfContaTerceiros
               : m == '3' ? mfProprioRemetente
               : m == '4' ? mfProprioDestinatario
                          : mfSemFrete;
  t.Transporta.CNPJCPF = S(venda.transpCnpj);
  t.Transporta.xNome = S(venda.transpNome);
  t.Transporta.IE = S(venda.transpIE);
  t.Transporta.xEnder = S(venda.transpEndereco);
  t.Transporta.xMun = S(venda.transpMunicipio);
  t.Transporta.UF = S(venda.transpUF);
  t.veicTransp.placa = S(venda.veiculoPlaca);
  t.veicTransp.UF = S(venda.veiculoUF);
  t.veicTransp.RNTC = S(venda.veiculoRNTC);
  t.Reboque.Clear();
  if (venda.reboque) {
    TreboqueCollectionItem& r = *t.Reboque.Add();
    r.placa = S(venda.reboquePlaca);
    r.UF = S(venda.reboqueUF);
    r.RNTC = S(venda.reboqueRNTC);
  }
  t.Vol.Clear();
  TVolCollectionItem& v = *t.Vol.Add();
  // An empty volume count is written as 0; other texts go through the screen's integer reader.
  v.qVol = venda.volumes.trimmed().isEmpty() ? 0 : LerQuantidadeInteiraTela(venda.volumes, "QUANTIDADE ");
  v.esp = S(venda.especie);
  v.marca = S(venda.marca);
  v.nVol = S(venda.numeracao);
  v.pesoL = Moeda(venda.pesoLiquido.trimmed().isEmpty() ? 0 : LerValorTela(venda.pesoLiquido, "PESO LÍQUIDO "));
  v.pesoB = Moeda(venda.pesoBruto.trimmed().isEmpty() ? 0 : LerValorTela(venda.pesoBruto, "PESO BRUTO "));
}

void TMontadorNFeVenda::MontarInfAdicionais(TNFe& nfe, const TDadosVendaProduto& venda) {
  // The typed text is split on "\n" or "\r\n" and rejoined so that each line ends in "\r\n"; an
  // empty text adds nothing.
  auto memo = [](const QString& t) { return t.isEmpty() ? QString() : TextoMemo(t.split(QRegularExpression("\r?\n"))); };
  // The builder's notices come first, then the typed text, then the place line.
  QString fisco = TextoMemo(FMemoInfo) + memo(venda.infoFisco);
  if (venda.localEntrega || venda.localRetirada) {
    fisco += TextoMemo({". LOCAL P/ENTREGA/RETIRADA:" + venda.localLogradouro + "," + venda.localNumero + "-" +
                        venda.localComplemento + "-" + venda.localBairro + "-" + venda.localMunicipio + "-" +
                        venda.localUF + ". "});
  }
  // The fiscal text is written whole, with the line breaks of TextoMemo.
  nfe.InfAdic.infAdFisco = S(fisco);
  nfe.InfAdic.infCpl = S(TextoMemo(FMemoCont) + memo(venda.infoContribuinte));
}

}  // namespace vizu
