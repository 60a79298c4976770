// The product-sale screen: where one NF-e of a sale of goods is typed (general
// data, recipient, items, transport, billing and payment, additional
// information, delivery place, references to earlier documents, and the
// import of a received note). It keeps everything in its controls and in two
// in-memory lists; the note is written only when the emission runs.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/Currency.h"
#include "invoice/UNumeroTela.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QWidget;

namespace vizu {

class TDados;
class TVIZuNFe;
class TFVendaProduto;
class FiltroTeclado;
namespace cliente_tela {
enum class TPorDocumento;
}

// What the screen needs from the rest of the program; every member may be
// left empty where a test or a caller does not need it.
struct TAmbienteVendaProduto {
  TDados* dados = nullptr;
  // The shared NF-e component (the import tab loads into its notes).
  TVIZuNFe* nfe = nullptr;
  // The selected issuer's code and the environment code ("1" production)
  // the main window shows.
  std::function<int()> emitente;
  std::function<QString()> ambiente;
  // Prepares the shared NF-e component before the screen uses it.
  std::function<void()> prepararAmbiente;
  // Shows the NF-e control screen (created first when it does not exist).
  std::function<void()> mostrarControle;
  // Whether an NF-e control screen exists (after a finished note the screen
  // closes and opens one only when there is none).
  std::function<bool()> controleExiste;
  // The emission road: "Emitir" and "Visualizar".
  std::function<void(TFVendaProduto&)> emitir;
  std::function<void(TFVendaProduto&)> visualizar;
  // The item's tax-parameter check for the current product and the item
  // CFOP; false stops the item (the check tells the user itself).
  std::function<bool(TFVendaProduto&)> verificaCadCFOP;
  // The IPI of the sale's current items as its note will carry it (the
  // billing page's totals include it); none given: 0.
  std::function<Currency(TFVendaProduto&)> ipiDaVenda;
  // Runs a modal dialog (tests drive it instead of waiting for a user).
  std::function<void(QDialog&)> executarModal;
  // The public CNPJ registry lookup: the JSON reply for the 14 digits, or
  // an exception with the reason.
  std::function<std::string(const QString& cnpj)> consultaCnpj;
  // Root folder below which the fixed folders of the older XML listings
  // and the import's start folder live ("" = the program's root).
  std::string raiz;
};

// One row of the item list.
struct TItemVendaTela {
  int id = 0;
  int Codigo = 0;
  QString Descricao;
  QString UN;
  Currency Qtde;
  Currency Preco;
  Currency Total;     // in cents, as the note carries it
  Currency Desconto;  // in cents
  QString Pedido;      // purchase order, as typed
  QString ItemPedido;  // the item's number in that order, as typed
  QString CodBarras;
  QString CFOP;
};

// One installment of the billing.
struct TDuplicataTela {
  QString dNDUP;
  QDate dDVENC;
  Currency dVDUP;
};

// Values the screen's unit keeps for the whole run.
inline QString DescricaoPagamento99;
inline Currency QuantidadeTotal;
inline Currency ValorTotalItens;
inline Currency ValorBrutoCobranca;

// The one screen alive (null when none).
inline TFVendaProduto* FVendaProduto = nullptr;

// ",#0.00"-style texts of the pt-BR screens.
QString FormatarNumeroTela(double valor, int casas, bool milhares = true);
QString FormatarNumeroTela(Currency valor, int casas, bool milhares = true);

class TFVendaProduto : public QWidget {
 public:
  explicit TFVendaProduto(TAmbienteVendaProduto ambiente, QWidget* pai = nullptr);
  ~TFVendaProduto() override;

  TAmbienteVendaProduto& Ambiente() { return FAmbiente; }
  TDados& Dados() const { return *FAmbiente.dados; }

  // ---- Header ----
  QLineEdit *Edit2, *edtSerie, *Edit5, *Edit7, *Edit9, *Edit10, *Edit4;
  QPushButton* SpeedButton5;
  QTabWidget* PageControl2;
  QTabWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet4, *TabSheet2, *TabSheet3, *TabSheet6, *TabSheet5, *TabSheet7, *TabSheet13;
  QWidget *TabSheet8, *TabSheet9, *TabSheet10, *TabSheet11, *TabSheet12;
  QPushButton *SpeedButton10, *BitBtn2, *Image1;

  // ---- Página Inicial ----
  QComboBox *ComboBox1, *cbIndPag, *cbPag, *ComboBox3, *ComboBox4, *cbConsumidorFinal, *cbxDestinoOperacao,
      *ComboBox5, *cbIndPres, *cbIpinaBaseIcms;
  QCheckBox* cbCfopUnico;
  QComboBox* Dbl1;  // CFOP list: item data is CODIGO, and its CFOP beside it
  QLineEdit *Edit1, *edNaturezaOpera;
  QCheckBox* CheckBox1;
  QDateTimeEdit* DTDataSaida;
  QLineEdit *Edit73, *Edit74;

  // ---- Destinatário ----
  QLineEdit *Edit14, *Edit15, *Edit16, *Edit52, *Edit17, *Edit18, *Edit19, *Edit20, *Edit24, *Edit23, *Edit21,
      *MaskEdit3, *Edit36, *edtISUF;
  QPushButton *BitBtn1, *SpeedButton3, *sbAdicionaCliente, *BtAltera, *BtCancela, *BtGrava;
  QComboBox* DBLookupComboBox1;  // municipalities: item data is Codigo
  QWidget* Panel19;
  QTableWidget* DBGrid3;
  QPushButton *BitBtn10, *BitBtn11;

  // ---- Produtos ----
  QLineEdit *edDescricao, *Edit12, *Edit13, *Edit71, *edPedCompra, *edtItemPedidoCompra, *edCFOP;
  QCheckBox* cbAlteraCFOP;
  QPushButton *BitBtn7, *BitBtn8, *BitBtn5;
  QTableWidget* DBGrid4;
  QLineEdit* Edit25;
  QLabel *lbTotalDescontos, *Label49, *Label61;
  QWidget* pnCFOP;
  QComboBox* dblCFOP;
  QPushButton *BitBtn12, *BitBtn13;

  // ---- Transporte ----
  QComboBox* cbTipoFrete;
  QLineEdit *edFrete, *edSeguro, *Edit22, *Edit26, *Edit27, *Edit28, *Edit29, *Edit30, *Edit31, *Edit32, *edtRNTC;
  QCheckBox* CheckBox3;
  QLineEdit *Edit76, *Edit77, *Edit78, *Edit33, *Edit34, *Edit35, *edNumeracao, *Edit37, *Edit38;
  QPushButton *BitBtn4, *SpeedButton1;

  // ---- Cobrança ----
  QLineEdit *edFatura, *edDupl, *edvalor;
  QDateEdit* dtVencimento;
  QPushButton *SpeedButton11, *SpeedButton12;
  QTableWidget* DBGrid5;
  QLabel *lblTotalNotaDup, *lblDesconto, *lblLiquido;

  // ---- Informações Complementares / entrega / download ----
  QPlainTextEdit *Memo3, *Memo4;
  QCheckBox *cbEntrega, *cbRetirada;
  QLineEdit *edtCNPJCPF, *edtxLgr, *edtnro, *edtxCpl, *edtxBairro, *edtxMun, *edtcMun, *edtUF;
  QTableWidget* DBGrid2;

  // ---- Referências ----
  QCheckBox *cb1, *CheckBox2;
  QDateEdit* dt1;
  QLineEdit* Edit48;
  QPushButton *SpeedButton2, *SpeedButton9, *SpeedButton4;
  QWidget* Panel11;
  QTableWidget* SG;
  QLabel *Label70, *Label69;
  QCheckBox* cbRefCupom;
  QLineEdit *Edit86, *EdNumeroCupom, *EdNCOO;
  QPushButton* SpeedButton8;
  QCheckBox* cbRefNota1A;
  QLineEdit *Edit80, *Edit81, *Edit82, *Edit83, *Edit84, *edNumeroNota1a;
  QPushButton* SpeedButton7;

  // ---- Importa XML ----
  QPushButton *BitBtn6, *BitBtn9;
  QTreeWidget* trvwNFe;
  QLineEdit *Edit70, *Edit53, *Edit68, *Edit63, *Edit64, *Edit65, *Edit69, *Edit66, *Edit67, *Edit54, *Edit55,
      *Edit61, *Edit62, *Edit57, *Edit60;

  // ---- Hidden working values ----
  QPlainTextEdit *memoInfo, *memoCont, *Memo2, *Memo1, *memoLocalEntrega;
  QLineEdit *edFederal, *edEstadual, *edMunicipal, *edTotalImposto, *Edit72, *edChaveAcesso;

  // ---- State ----
  int vtpIntegra = 0;
  QString vcnpjInstPagto;
  QString vtBand;  // the card brand's code, empty: none
  QString vcAut;
  double vtroco = 0;
  double ValorTribAprox = 0;
  double MTotTrib = 0;
  int MTotItens = 0;
  int mStatus = 0;
  QString mMotivo;
  QString Dir;

  std::vector<TItemVendaTela> Itens;
  int ItensAtual = -1;
  std::vector<TDuplicataTela> cdsDuplicata;
  int cdsDuplicataAtual = -1;

  // The customer found by the last search (its Codigo; 0 none) and whether
  // it is being edited.
  int ClienteAtual = 0;
  bool ClienteEmEdicao = false;
  // The name and document of the customer on the note, as its row gave them.
  QString NomeClienteAtual, DocumentoClienteAtual;
  // A CNPJ/CPF in "CNPJ / CPF" that is not the placed customer's (typed
  // alone, with no customer placed, or over one), however the field is left
  // (Enter, Tab, a click, "Emitir"): the registered customer of that
  // document is placed whole, or the document is refused and the placed
  // customer's (if any) shown again. A document of several customers lists
  // them for the pick, none placed (`naEmissao`: "Emitir" asked, which is
  // told that nothing was sent). False: refused, or a pick pending.
  bool ConferirDocumentoCliente(bool naEmissao = false);
  bool FConferindoDocumento = false;
  // The document whose answer was told (not registered, or its list closed
  // without a pick): leaving the field with it unchanged says nothing again.
  QString DocumentoDito;
  // The document whose customers the list shows (empty: a name's).
  QString DocumentoDaLista;
  // No customer on the note: the recipient's fields emptied (a name typed
  // to search by stays).
  void EsvaziarDestinatario();
  // The registered customer of that CNPJ/CPF placed on the note whole, or
  // its customers listed when there are several.
  cliente_tela::TPorDocumento ColocarClientePorDocumento(const QString& documento);
  // The placed customer read again from its row (by its Codigo: a CNPJ may
  // be on several rows) after it was saved.
  void RecolocarClienteSalvo();
  // The customer's change as "Grava | Alteração" stores it: every text
  // fits its column, or the first that does not is refused naming its
  // field (which gets the focus). False: refused.
  bool ClienteCabe();
  // The product the next "Adiciona" takes (Codigo; 0 none).
  int ProdutoAtual = 0;

  // ---- Handlers ----
  void FormActivate();
  void Image1Click();
  void Dbl1Enter();
  void Dbl1Click(int indice);
  void cbConsumidorFinalChange();
  void DTDataSaidaChange();
  // The exit date and time follow "Data Saída = Data Emissão": while it is
  // checked the exit is the emission (now), shown and not editable.
  void SeguirSaida();
  bool Edit73Exit();
  void BitBtn1Click();
  void acSairExecute();
  void acConfirmaExecute();
  void tpcontribuinteClick();
  void sbAdicionaClienteClick();
  void BtAlteraClick();
  void BtCancelaClick();
  void BtGravaClick();
  void SpeedButton3Click();
  void DBLookupComboBox1Exit();
  void BitBtn4Click();
  void SpeedButton1Click();
  bool edFreteExit();
  bool edSeguroExit();
  void TabSheet6Show();

  void BitBtn7Click();
  void Edit12Exit();
  bool Edit13Exit();
  bool Edit71Exit();
  void BitBtn8Click();
  void BitBtn5Click();
  void cbAlteraCFOPClick();
  void dblCFOPEnter();
  void dblCFOPClick(int indice);
  void BitBtn12Click();
  void BitBtn13Click();
  void totalizarPedido();
  void SpeedButton11Click();
  void SpeedButton12Click();
  void cbPagChange();
  void cb1Click();
  void CheckBox2Click();
  void dt1Change();
  void SpeedButton2Click();
  void SpeedButton9Click();
  void SGClick();
  void SpeedButton4Click();
  void SpeedButton7Click();
  void SpeedButton8Click();
  void SpeedButton5Click();

  void BitBtn6Click();
  void BitBtn9Click();

  // The reset after a finished note: the next number in the header, the
  // transport, import and information fields emptied; then the hand-over to
  // the control screen (chamaRelacaoNota).
  void finalizaForm(const QString& proximoNumero);
  void chamaRelacaoNota();
  // The control of that object name (for the checks that point at one).
  QWidget* Controle(const QString& nome) const;

  // Freight, insurance, weights and volumes as the note takes them: a text the
  // reader refuses is told naming its field, which gets the focus.
  bool ValoresDaNotaAceitos();
  // Whether the button the focus goes to reads the field again (the
  // item's "Adiciona", the installment's "+", "Emitir" and "Visualizar"),
  // or writes it anew (the volumes' "...").
  bool LidoDeNovoPor(const QObject* campo, const QWidget* botao) const;

  // The payment-99 dialog's close callback.
  void GuardarDescricaoPagamento99(const QString& texto);

  // Shows a main page by its caption ("Destinatário").
  void MostrarPagina(QWidget* pagina);

  // While the note is on its way the screen takes no click or key (the
  // status window lets events through): every control is off, and closing
  // waits. Off again, the focus goes back where it was.
  void Ocupar(bool ocupada);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  TAmbienteVendaProduto FAmbiente;
  FiltroTeclado* FFiltro = nullptr;
  bool FFechando = false;
  bool FMostrado = false;
  std::vector<QPointer<QWidget>> FDesligados;
  QPointer<QWidget> FFocoAntes;

  void MontarTela();
  void FormCreate();
  void FormShow();
  void PreencherDestinatario(bool codigoMunNuloZero);
  void AtualizarGradeItens();
  void AtualizarGradeDuplicatas();
  void ListarReferencias(const QString& mascara);
  void ExecutarModal(QDialog& d);
  QString CodigoAmbiente() const;
  QDateTime AgoraNaUF() const;
  int Emitente() const;
  QString PastaFixa(const char* nome) const;
  void Importar(const QString& arquivo);
};

// Creates the screen into FVendaProduto (or returns the one alive).
TFVendaProduto* CriarVendaProduto(TAmbienteVendaProduto ambiente, QWidget* pai = nullptr);

// The screen's message boxes.
void AvisoVenda(const QString& texto);
// Outcomes that went well carry the information icon, not the warning one.
void InformacaoVenda(const QString& texto);
// The platform's Yes/No question captioned "CONFIRMAÇÃO".
bool PerguntaVenda(const QString& texto);

}  // namespace vizu
