// The fixed-asset and consumption-material sale screen: where one NF-e of
// model 55 is typed (general data, references, recipient, items, transport,
// billing, additional information). The note lives in the controls and in
// the item list until "Emite" hands a copy of them to the emission road.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "invoice/UVendaAtivo.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace vizu {

class FiltroTeclado;
class TFVendaAtivo;
namespace cliente_tela {
enum class TPorDocumento;
}

// What the screen needs from the main window; every member may be left
// empty where a caller does not need it.
struct TAmbienteVendaAtivo {
  TDados* dados = nullptr;
  TVIZuNFe* nfe = nullptr;
  // The selected issuer's code and environment code ("1" production).
  std::function<int()> emitente;
  std::function<QString()> ambiente;
  // Prepares the shared NF-e component (every activation and every send).
  std::function<void()> prepararAmbiente;
  // Shows the NF-e control screen (after a finished note).
  std::function<void()> mostrarControle;
  TVIZuNFeDANFEClass* danfe = nullptr;
  std::function<void(const std::string&)> definirLayout;
  // Runs a modal dialog (tests drive it instead of waiting for a user).
  std::function<void(QDialog&)> executarModal;
  std::string pastaPrograma;
};

// The one screen alive (null when none).
inline TFVendaAtivo* FVendaAtivo = nullptr;

class TFVendaAtivo : public QWidget {
 public:
  explicit TFVendaAtivo(TAmbienteVendaAtivo ambiente, QWidget* pai = nullptr);
  ~TFVendaAtivo() override;

  TMontadorNFeAtivo& Montador() { return *FMontador; }
  TEmissaoVendaAtivo& Emissao() { return *FEmissao; }

  // ---- Header ----
  QLineEdit *Edit2, *Edit4, *Edit5, *Edit6, *Edit7, *Edit9, *Edit10;
  QPushButton *Image1, *BitBtn2;
  QTabWidget *PageControl1, *PageControl2;
  QWidget *TabSheet1, *TabSheet8, *TabSheet9, *TabSheet4, *TabSheet2, *TabSheet3, *TabSheet6, *TabSheet5, *TabSheet7;

  // ---- Dados NF-e ----
  QDateTimeEdit* DateTimePicker1;
  QComboBox *ComboBox1, *cbIndPag, *cbPag, *ComboBox3, *cbConsumidorFinal, *ComboBox8, *cbIpinaBaseIcms, *ComboBox4;
  QComboBox* Dbl1;  // nature of operation: one item per CFOP row
  QLineEdit *Edit8, *EdtCfopInicial;
  QCheckBox* CheckBox1;
  QDateTimeEdit* DTDataSaida;
  QLineEdit *Edit49, *Edit50;

  // ---- References ----
  QCheckBox *cb1, *cbRefCupom;
  QLineEdit *edChaveAcesso, *Edit86, *EdNumeroCupom, *EdNCOO;
  QPushButton *SpeedButton6, *SpeedButton8;

  // ---- Destinatário ----
  QLineEdit *Edit14, *Edit15, *Edit16, *Edit17, *Edit18, *Edit19, *Edit20, *Edit24, *Edit23, *Edit21, *MaskEdit3,
      *Edit36, *Edit52;
  QPushButton *BitBtn1, *BtAltera, *BtCancela, *BtGrava, *SpeedButton3;
  QComboBox* DBLookupComboBox1;  // municipalities: item data is the code
  QWidget* Panel19;
  QTableWidget* DBGrid3;
  QPushButton *BitBtn10, *BitBtn11;

  // ---- Produtos ----
  QLineEdit *Edit11, *EdtQtde, *EdtValorUnit, *edDesconto, *edtCfopItem, *Edit25, *Edit47;
  QComboBox* DBLookupComboBox2;  // item CFOP: one item per CFOP row
  QPushButton *BitBtn7, *BitBtn8, *BitBtn5;
  QTableWidget* DBGrid2;
  QLabel *Label49, *Label61, *lbTotalDescontos;

  // ---- Transporte ----
  QComboBox* ComboBox6;
  QLineEdit *Edit22, *Edit26, *Edit27, *Edit28, *Edit29, *Edit30, *Edit31, *Edit32, *Edit33, *Edit34, *Edit35,
      *Edit37, *Edit38, *edFrete, *edSeguro;
  QPushButton* BitBtn4;

  // ---- Cobrança ----
  QLineEdit *Edit41, *Edit42, *Edit43, *Edit44, *Edit45, *Edit46, *Vc1, *Vc2, *Vc3;
  QDateEdit *DateTimePicker2, *DateTimePicker3, *DateTimePicker4;

  // ---- Informações Complementares and hidden working values ----
  QPlainTextEdit *Memo3, *Memo4, *Memo1, *Memo2;
  QLineEdit *Edit72, *edFederal, *edEstadual, *edMunicipal, *edTotalImposto;

  // ---- State ----
  std::vector<TItemVendaAtivo> MtbItensAtivo;
  int MTotItens = 0;
  // Sum of the quantities added; a quantity with decimals counts as typed.
  double Mqtde = 0;
  Currency TotalDescontos;  // the rows' discounts, as the note carries them
  int mStatus = 0;
  QString mMotivo;
  int Lin = 0, Col = 0;
  // Card data of the payment.
  int vtpIntegra = 0;
  QString vcnpjInstPagto;
  QString vtBand;  // the brand's code ("01" ... "99"), empty: none
  QString vcAut;
  double vtroco = 0;
  // "99-Outros": the description its dialog gave (empty: none).
  QString DescricaoPagamento99;
  // The customer the last search left current (its Codigo; 0 none) and
  // whether it is being edited.
  int ClienteAtual = 0;
  bool ClienteEmEdicao = false;
  // The name and document of the customer on the note, as its row gave them.
  QString NomeClienteAtual, DocumentoClienteAtual;
  // What the note takes from the placed customer's row itself (postcode,
  // phone), held here: the data module's customer query is shared with the
  // other screens' searches and moves with them.
  QString CepClienteAtual, FoneClienteAtual;
  // The recipient's fields as the placed customer's row filled them (the
  // municipality code only when the row holds one): the note's address,
  // state and IE, for which its tax is reckoned, are the row's, so "Emite"
  // sends nothing while a field shows another value.
  std::vector<std::pair<QLineEdit*, QString>> CamposDoCliente;
  // The first recipient field that shows what the placed customer's row
  // does not hold, said on the recipient's page with the field focused.
  // False: refused.
  bool ConferirCamposDoCliente();
  // The note's total (vNF) in "Total da Nota Fiscal", as the builder of the
  // issuer's regime reckons it.
  void AtualizarTotal();
  // A CNPJ/CPF in the document field that is not the placed customer's
  // (typed alone, with no customer placed, or over one), however the field
  // is left (Enter, Tab, a click, "Emite"): the registered customer of that
  // document is placed whole, or the document is refused and the placed
  // customer's (if any) shown again. A document of several customers lists
  // them for the pick, none placed (`naEmissao`: "Emite" asked, which is
  // told that nothing was sent). False: refused, or a pick pending.
  bool ConferirDocumentoCliente(bool naEmissao = false);
  // The document whose answer was told (not registered, or its list closed
  // without a pick): leaving the field with it unchanged says nothing again.
  QString DocumentoDito;
  // The document whose customers the list shows (empty: a name's).
  QString DocumentoDaLista;
  // No customer on the note: the recipient's fields emptied (a name typed
  // to search by stays).
  void EsvaziarDestinatario();
  bool FConferindoDocumento = false;
  // The registered customer of that CNPJ/CPF placed on the note whole, or
  // its customers listed when there are several.
  cliente_tela::TPorDocumento ColocarClientePorDocumento(const QString& documento);
  // The fixed observation of the CFOP last chosen in either list.
  QString ObsFixa;
  // The CFOP rows each list shows, as read when it was entered: a pick is
  // the row shown, whatever another window does to the data module's CFOP
  // query meanwhile.
  struct TLinhaCfop {
    QString cfop, descricao, obsFixa;
  };
  std::vector<TLinhaCfop> LinhasNatureza, LinhasCfopItem;
  // The item the search found (Codigo 0: none), as read then: "Adiciona"
  // places it, whatever the item registry does to the shared query.
  struct TItemAchado {
    int codigo = 0;
    QString descricao, unidade;
  } ItemAchado;

  // ---- Handlers ----
  void FormActivate();
  void Image1Click();
  void BitBtn2Click();
  void BitBtn1Click();
  void BitBtn10Click();
  void BitBtn11Click();
  void tpcontribuinteClick();
  void BtAlteraClick();
  void BtCancelaClick();
  void BtGravaClick();
  void SpeedButton3Click();
  void DBLookupComboBox1Exit();
  void Dbl1Enter();
  void Dbl1Click(int indice);
  void DBLookupComboBox2Enter();
  void DBLookupComboBox2Click(int indice);
  void BitBtn7Click();
  void BitBtn8Click();
  void BitBtn5Click();
  void EdtQtdeExit();
  bool EdtValorUnitExit();
  void edDescontoExit();
  void BitBtn4Click();
  void Edit31Change();
  void cbPagChange();
  void cbPagExit();
  void SpeedButton6Click();
  void SpeedButton8Click();
  Currency SomaItensAtivo() const;

  // What the emission road reads: a copy of the controls.
  TDadosVendaAtivo DadosDaTela() const;
  // The screen emptied for the next note, which gets `numero`.
  void finalizaForm(const QString& numero);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  TAmbienteVendaAtivo FAmbiente;
  std::unique_ptr<TMontadorNFeAtivo> FMontador;
  std::unique_ptr<TEmissaoVendaAtivo> FEmissao;
  FiltroTeclado* FFiltro = nullptr;
  bool FMostrado = false;
  bool FAtivada = false;
  bool FFechando = false;

  TDados& Dados() const { return *FAmbiente.dados; }
  int Emitente() const;
  void MontarTela();
  void Ligar();
  void FormCreate();
  void FormShow();
  void CopiarCliente();
  // The customer query's current row placed on the note whole, with its
  // municipality code (by the search's rule).
  void ColocarLinhaDoCliente();
  // The placed customer's row read again and put in the fields, as saved.
  void RecolocarClienteSalvo();
  void AtualizarGradeItens();
  void ReabrirEmitente(const QString& sql);
  // The issuer's state's date and time, whatever zone the computer is set to.
  QDateTime AgoraNaUF() const;
  // The exit date and time follow "Data e hora de saída": while it is
  // checked the exit is the emission, shown and not editable.
  void SeguirSaida();
};

// Creates the screen into FVendaAtivo (or returns the one alive).
TFVendaAtivo* CriarVendaAtivo(TAmbienteVendaAtivo ambiente, QWidget* pai = nullptr);

}  // namespace vizu
