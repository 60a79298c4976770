// The product-sale note builder: the screen's entries, the issuer row and
// the products' tax rows turned into document 0 of the NF-e component's
// notes collection, with the item taxes (ICMS, IPI, PIS, COFINS, FCP,
// retained FCP-ST, fuel monophase, interstate share for final consumers)
// and the approximate taxes of consumer sales.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "invoice/UVendaProdutoDados.h"

namespace vizu {

class TDados;
class TVIZuNFe;
class TVIZuIBPTax;
class TNFe;
class TDetCollectionItem;

// Sums of one build: the items' amounts as the items carry them (each in
// cents), added exactly.
struct TSomasNotaVenda {
  Currency produtos, descontos, frete, seguro, ipi, pis, cofins;
  Currency baseIcms, icms, fcp, fcpSTRet, baseFcpSTRet;
  Currency fcpUFDest, icmsUFDest, icmsUFRemet;
  Currency qMonofasico, icmsMonofasico;
  Currency tributosAproximados;
  Currency valorNota;
};

// The totals shown under the item grid: the sums of the rows' amounts in
// cents, as the note will carry them.
struct TTotaisGrade {
  Currency valorItens;  // sum of Total - Desconto
  Currency quantidade;
  int itens = 0;
  Currency descontos;
  QString Edit25;           // valorItens, "0,00" form
  QString Label61;          // quantity ",#0.000"
  QString lbTotalDescontos; // ",#0.00"
};

class TMontadorNFeVenda {
 public:
  // `ambiente` gives the main window's environment ("1" production). The
  // issuer is the current row of dados.QEmitente.
  TMontadorNFeVenda(TVIZuNFe& nfe, TDados& dados, std::function<QString()> ambiente);
  ~TMontadorNFeVenda();

  // The emission's build (clears the once-per-build notice flags) and the
  // preview's. A stop inside raises EAbortSilencioso (after its message) or
  // the error; either leaves the notes collection empty.
  void MontarNFe(const TDadosVendaProduto& venda);
  void MontarNFePrevia(const TDadosVendaProduto& venda);
  // The payment and billing groups again (the preview calls it twice).
  void MontarCobranca(const TDadosVendaProduto& venda);

  // Totals under the grid.
  static TTotaisGrade totalizarPedido(const std::vector<TItemVendaProduto>& itens);
  // Each item's freight (insurance) share of the typed amount, in
  // proportion to the items' Total, in cents (RatearEmCentavos: never
  // below zero, adding up to the amount). `campo` names the screen field
  // when the typed text is no amount.
  static std::vector<Currency> RatearValor(const QString& valorDigitado, const std::vector<TItemVendaProduto>& itens,
                                           const QString& campo = {});
  // The IPI of the sale as its note will carry it (vIPI): each item's, by
  // the same computation as the build's. The billing page shows the
  // sale's totals with it.
  Currency IPIDaVenda(const TDadosVendaProduto& venda);
  // True when the issuer's Campo_1 is exactly "1".
  bool verificaSeSimplesNacional() const;
  // The tax row of a product and CFOP for the issuer's regime; opens it on
  // the shared tax query and returns its Cst_Icms. No row: warning and
  // EAbortSilencioso.
  QString BuscarTributacaoProduto(int produto, const QString& cfop);
  // The item-add check: the product has a tax row for the CFOP and the
  // issuer's regime. Refusal: warning and EAbortSilencioso("edDescricao").
  void VerificaCadCFOP(int produto, const QString& cfop);

  const TSomasNotaVenda& Somas() const { return FSomas; }
  const QStringList& memoInfo() const { return FMemoInfo; }
  const QStringList& memoCont() const { return FMemoCont; }

  // Clock of dEmi and the departure, random source of cNF (0 to 999) and
  // the folder of the IBPT CSV files ("TabelaIBPTax" + UF + ".csv").
  std::function<QDateTime()> Relogio;
  std::function<int()> Aleatorio;
  std::string PastaIBPT;

 private:
  void Montar(const TDadosVendaProduto& venda, bool completa);
  void ZerarTotais();
  void MontarIdentificacao(TNFe& nfe, const TDadosVendaProduto& venda);
  void MontarEmitente(TNFe& nfe);
  void MontarDestinatario(TNFe& nfe, const TDadosVendaProduto& venda);
  void MontarRetiradaEntrega(TNFe& nfe, const TDadosVendaProduto& venda);
  void MontarItens(TNFe& nfe, const TDadosVendaProduto& venda);
  void MontarTotais(TNFe& nfe, const TDadosVendaProduto& venda);
  void MontarTransporte(TNFe& nfe, const TDadosVendaProduto& venda);
  void MontarInfAdicionais(TNFe& nfe, const TDadosVendaProduto& venda);
  void MontarCobrancaEm(TNFe& nfe, const TDadosVendaProduto& venda);

  // One item's IPI: the rate of the item's tax row (opened on the shared
  // tax query, BuscarTributacaoProduto) on the item's base, its value with
  // its freight and insurance shares, less its discount.
  struct TIPIDoItem {
    QString cstIcms;  // of the tax row opened
    Currency base, aliquota, valor;
  };
  TIPIDoItem IPIDoItem(const TItemVendaProduto& item, Currency frete, Currency seguro);

  // Special ICMS steps of one item.
  void CalcularFCP(TDetCollectionItem& det, const QString& cstIcms, Currency total, Currency baseItem,
                   const QString& infProduto);
  void CalcularICMSSTRetido(TDetCollectionItem& det, Currency baseItem);
  void RegraFCPSTRetido(TDetCollectionItem& det, Currency baseItem);
  void CalcularTributoAproximado(TDetCollectionItem& det, const QString& ncm);

  TNFe& Documento();

  TVIZuNFe& FNFe;
  TDados& FDados;
  std::function<QString()> FAmbiente;
  std::unique_ptr<TVIZuIBPTax> FIBPTax;
  TSomasNotaVenda FSomas;
  QStringList FMemoInfo, FMemoCont;
  bool FAvisoSimples = false;  // once-per-build flags
  bool FTextosInformacao = false;
  QString FUltimoCstIcms;      // Cst_Icms of the last tax row opened
};

}  // namespace vizu
