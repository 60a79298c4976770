// What the product-sale screen hands to the note builder, the pre-send
// checks and the emission road: the texts and choices the user typed, the
// item rows of the grid and the installments of the billing page. The
// screen only copies its controls into this structure; every rule lives in
// the builder and the road, so both run without a screen.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <vector>

#include "foundation/base/Currency.h"
#include "foundation/fiscal/fscConversao.h"

// The silent abort the checks and the build steps raise.
#include "app/fiscal/UTelasFiscais.h"

namespace vizu {

// One row of the item grid. Money is exact: Total and Desconto are in
// cents, rounded when the row is made (ProdutoEmCentavos, UValoresItem.h).
struct TItemVendaProduto {
  int Codigo = 0;  // product code
  QString Descricao;
  Currency Qtde;
  Currency Preco;
  Currency Total;     // Qtde x Preco, in cents
  Currency Desconto;  // Qtde x the unit discount, in cents
  QString Pedido;      // purchase order, as typed
  QString ItemPedido;  // the item's number in that order, as typed
  QString CFOP;        // "5.102"
};

// The order as the grid and the taxpayer's information show it: the order,
// then "/" and its item when one was typed.
inline QString PedidoComItem(const QString& pedido, const QString& item) {
  return item.isEmpty() ? pedido : pedido + "/" + item;
}

// One installment of the billing page.
struct TDuplicataVenda {
  QString nDup;  // as typed (the note numbers the installments itself)
  QDate vencimento;
  Currency valor;
};

// The screen's entries. Texts are as the controls hold them; the choice
// lists are given by the text they show (their first characters are the
// code) or, where the note takes the position, by the index.
struct TDadosVendaProduto {
  // Header
  QString numeroNota = "000000001";  // nine digits
  QString modelo = "55";
  QString serie = "001";
  QString naturezaOperacao;
  QString cfop;                                  // the note's CFOP, "5.102"
  QString indPag = "A vista";                    // "A vista" or "A Prazo"
  QString tipoDocumento = "1 - Saída";           // "0 - Entrada" / "1 - Saída"; empty: none chosen
  QString destinoOperacao = "1 - Operação interna";  // "2 - Operação Interestadual", "3 - Operação com Exterior"
  QString formaEmissao = "Normal";               // "Normal" or "Contigência"
  int finalidade = 0;                            // 0 normal, 1 complementary, 2 adjustment, 3 return
  int consumidorFinal = 0;                       // 0 "0 - Não", 1 "1 - Sim"
  int indicadorPresenca = 1;                     // 0 "0 - Não se aplica", 1 presential ...
  bool saidaIgualEmissao = true;                 // "Data Saída = Data Emissão"
  // When not equal to the emission: the date picked and the time as the
  // screen shows it ("hh:mm", the issuer's state's time; LerHoraSaida).
  QDate dataSaida;
  QString horaSaida;
  QString ufEmitente;                            // header's issuer state and municipality
  QString municipioEmitente;

  // Referenced documents
  bool referenciarNFe = false;
  QString chaveReferenciada;  // 44 digits
  bool referenciarCupom = false;
  QString modeloCupom;  // as typed; ModeloCupomReferenciado reads it
  QString numeroCupom, numeroCOO;
  bool referenciarNota1A = false;
  QString ref1AcUF, ref1AAMM, ref1ACNPJ, ref1AModelo, ref1ASerie, ref1ANumero;

  // Recipient
  QString destNome, destCnpjCpf, destIE, destEndereco, destNumero, destComplemento, destBairro, destCep,
      destUF, destMunicipio, destCodMunicipio, destIndicadorIE, destISUF, destFone;

  // Pickup / delivery place
  bool localRetirada = false;
  bool localEntrega = false;
  QString localCnpjCpf, localLogradouro, localNumero, localComplemento, localBairro, localCodMunicipio,
      localMunicipio, localUF;

  // Payment: the index of the payment list (0 "01-Dinheiro" ... 16 "99-Outros")
  int pagamento = 0;
  QString descricaoPagamento99;
  int cartaoTpIntegra = 0;  // 0: no card data
  QString cartaoCnpj;
  QString cartaoBandeira;  // the brand's code ("01" ... "99"), empty: none
  QString cartaoAutorizacao;

  // Billing
  QString fatura;
  std::vector<TDuplicataVenda> duplicatas;  // at most three

  // Freight, insurance, IPI in the ICMS base
  QString frete;   // "100,00"
  QString seguro;
  bool ipiNaBaseIcms = false;  // "1 - Sim"

  // Transport
  QString tipoFrete = "9 - Sem Frete";
  QString transpCnpj, transpNome, transpIE, transpEndereco, transpMunicipio, transpUF;
  QString veiculoPlaca, veiculoUF, veiculoRNTC;
  bool reboque = false;
  QString reboquePlaca, reboqueUF, reboqueRNTC;
  QString volumes, especie, marca, numeracao, pesoLiquido, pesoBruto;

  // Additional information typed by the user
  QString infoFisco;         // "INFORMAÇÕES AO FISCO"
  QString infoContribuinte;  // "INFORMAÇOES AO CONTRIBUINTE"

  std::vector<TItemVendaProduto> itens;
};

// The texts of the payment list, by index.
const std::vector<QString>& TextosPagamento();

// The exit time as the screen writes it and shows it: "hh:mm".
QString TextoHoraSaida(const QTime& hora);
// The one reader of that text, for the screen's check and for the builder:
// "hh:mm" of a valid time, and nothing else ("12345", "25:00", "12:30:00"
// are refused); throws std::invalid_argument naming the field "Hora saída".
QTime LerHoraSaida(const QString& texto);
// The model of a referenced fiscal coupon as typed: one of the models the
// layout allows ("2B", "2C", "2D"); another throws std::invalid_argument
// naming the field "Modelo".
TfscECFModRef ModeloCupomReferenciado(const QString& texto);

}  // namespace vizu
