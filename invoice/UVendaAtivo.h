// The fixed-asset and consumption-material sale: what its screen hands to
// the note builder and to the emission road, the builder itself (one
// NF-e of model 55 from the screen's entries, the issuer row and the
// fixed-asset product rows) and the road from "Emite" to the authority and
// back. The screen only copies its controls into TDadosVendaAtivo; every
// rule lives here, so the road runs without a screen.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/URespostasGuardadas.h"
#include "invoice/UNotaPendenteVenda.h"
#include "foundation/base/Currency.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"

namespace vizu {

class TDados;
class TVIZuNFe;
class TVIZuNFeDANFEClass;
class TVIZuIBPTax;
class TNFe;

// One row of the item table (MtbItensAtivo). Money is exact: TotalItem
// and Desconto are in cents, rounded when the row is made.
struct TItemVendaAtivo {
  int Codigo = 0;
  QString Descricao;
  QString Unidade;
  Currency Qtde;  // decimals allowed
  Currency ValorUnit;
  Currency TotalItem;  // Qtde x ValorUnit, in cents
  Currency Desconto;   // Qtde x the unit discount, in cents
  QString CFOP;  // "5.551"
};

// One billing row: number, due date ("dd/mm/yyyy") and value as typed.
struct TDuplicataAtivo {
  QString numero, vencimento, valor;
};

struct TDadosVendaAtivo {
  // Header
  QString numero = "000000001";  // Edit7
  QString modelo = "55";         // Edit5
  QString serie = "001";         // Edit6
  QString naturezaOperacao;      // Edit8
  QString cfopInicial;           // EdtCfopInicial
  int tipoDocumento = 1;         // ComboBox1: -1 none, 0 "0 - Entrada", 1 "1 - Saída"
  int consumidorFinal = 0;       // cbConsumidorFinal
  int destino = 0;               // ComboBox8: 0 internal, 1 interstate, 2 abroad
  bool saidaAgora = true;        // CheckBox1 "Data e hora de saída"
  QDateTime dataSaida;           // DTDataSaida
  QString finalidade = "1 - NF-e Normal";  // ComboBox4's choice ("4 - Devolução/Retorno" ...)
  QString formaEmissao = "Normal";         // ComboBox3's choice: "Normal" or "Contigência-SVRS"
  bool referenciar = false;      // cb1
  QString chaveReferenciada;     // edChaveAcesso
  QString ufEmitente, municipioEmitente;  // Edit9, Edit10

  // Recipient (Edit14 .. Edit24, Edit36, Edit52, MaskEdit3)
  QString destNome, destCnpjCpf, destIE, destEndereco, destNumero, destComplemento, destBairro,
      destCodMunicipio, destMunicipio, destUF, destIndicadorIE, destFone;
  // The placed customer's row: the note's postcode and phone. Its state and
  // IE are the recipient's above (the screen sends nothing while they
  // differ from the row), for which the note's tax is reckoned.
  QString clienteCep, clienteFone;

  QString obsFixaCfop;  // OBS_FIXA of the chosen nature of operation
  QString memoFisco;    // Memo3
  QString memoContribuinte;  // Memo4

  // Values
  QString frete, seguro;  // edFrete, edSeguro ("10,00")
  QString total = "0,00";  // Edit25: the note's total
  bool ipiNaBaseIcms = false;  // cbIpinaBaseIcms index 1

  // Transport
  int tipoFrete = 0;  // ComboBox6 index: 0 "0 - ..." .. 4 "4 - ...", 5 "9 - Sem Ocorrência de Frete"
  QString transpCnpj, transpNome, transpIE, transpEndereco, transpMunicipio, transpUF;  // Edit29 22 30 26 27 28
  QString placa, placaUF;  // Edit31, Edit32
  QString volumes, especie, marca, pesoLiquido, pesoBruto;  // Edit33 34 35 37 38

  // Payment
  int indPag = 0;     // cbIndPag
  int pagamento = 0;  // cbPag (0 "01-Dinheiro" .. 16 "99-Outros")
  int cartaoTpIntegra = 0;
  QString cartaoCnpj;
  QString cartaoBandeira;  // the brand's code ("01" ... "99"), empty: none
  QString cartaoAutorizacao;
  QString descricaoPagamento99;  // "99-Outros": the description asked for it (xPag)

  std::vector<TDuplicataAtivo> duplicatas;  // at most three
  std::vector<TItemVendaAtivo> itens;
};

// The approximate-tax rates the builder leaves in the screen's hidden fields.
struct TTributosAtivo {
  QString edFederal, edEstadual, edMunicipal, edTotalImposto;
};

// The purpose a choice of "Finalidade de emissão" names by its code ("1 -
// NF-e Normal" ... "4 - Devolução/Retorno"); normal for any other text.
TfscFinalidadeNFe FinalidadeDaEscolha(const QString& escolha);
// The form of emission a choice of "Forma de emissão" names: "Contigência-
// SVRS" the contingency of SVC-RS, anything else normal.
TfscTipoEmissao FormaEmissaoDaEscolha(const QString& escolha);

// The destination a CFOP names by its first digit: 0 internal (1, 5),
// 1 interstate (2, 6), 2 abroad (3, 7); -1 for a code of no destination.
int DestinoDoCfop(const QString& cfop);
// The destination the fixed-asset note carries (0 internal, 1 interstate,
// 2 abroad): in the normal regime a header CFOP of an outgoing operation
// (5, 6, 7) decides it, otherwise "Destino da Operação".
int DestinoDaNotaAtivo(const TDadosVendaAtivo& venda, bool normal);

class TMontadorNFeAtivo {
 public:
  // `emitente` gives the main window's issuer code, `ambiente` its
  // environment code ("1" production).
  TMontadorNFeAtivo(TVIZuNFe& nfe, TDados& dados, std::function<int()> emitente,
                    std::function<QString()> ambiente);
  ~TMontadorNFeAtivo();
  TMontadorNFeAtivo(const TMontadorNFeAtivo&) = delete;
  TMontadorNFeAtivo& operator=(const TMontadorNFeAtivo&) = delete;

  // Each appends one document to the note collection and fills it. False
  // when the issuer's source of approximate taxes (the database's ibpt
  // table) has no row for an item's NCM: the user was told, and the
  // collection is emptied (a note without its taxes is never signed). A
  // text that does not convert raises std::invalid_argument; a missing IBPT
  // file, std::runtime_error.
  bool MontarNFeRegimeNormal(const TDadosVendaAtivo& venda);
  bool MontarNFeSimplesNacional(const TDadosVendaAtivo& venda);

  const TTributosAtivo& Tributos() const { return FTributos; }

  // The value the note of this sale will carry (vNF), reckoned as the
  // builder of the issuer's regime reckons it, with the note left
  // untouched: what the screen shows before "Emite". Throws
  // std::invalid_argument for a text that does not convert.
  Currency TotalDaNota(const TDadosVendaAtivo& venda);

  std::function<QDateTime()> Relogio;  // the real time by default
  std::function<int()> Aleatorio;      // 0 to 999
  // The folder of the IBPT files ("TabelaIBPTax" + UF + ".csv"), read when
  // the issuer's source of approximate taxes is "IBPT".
  std::string PastaIBPT;

 private:
  bool Montar(const TDadosVendaAtivo& venda, bool normal);

  TVIZuNFe& FNFe;
  TDados& FDados;
  std::function<int()> FEmitente;
  std::function<QString()> FAmbiente;
  TTributosAtivo FTributos;
  std::unique_ptr<TVIZuIBPTax> FIBPTax;
};

// What the screen does around the road; every member may be left empty.
struct TTelaEmissaoAtivo {
  std::function<void(bool)> HabilitarEmite;
  // Memo1, Memo2, Edit2, Edit72.
  std::function<void(const QString&, const QString&, const QString&, const QString&)> MostrarRetorno;
  // The field a failed check sends the focus to ("Edit8" ...).
  std::function<void(const QString&)> Focar;
  // The screen cleared for a new note, with the next number, and the
  // hand-over to the control screen.
  std::function<void(const QString&)> finalizaForm;
  std::function<void()> chamarelacaoNota;
  // edChaveAcesso after a print.
  std::function<void(const QString&)> ChaveImpressa;
  // Edit7: the number taken for the note, when it differs from the one shown.
  std::function<void(const QString&)> MostrarNumero;
};

struct TResultadoEmissaoAtivo {
  bool enviada = false;
  int cStat = 0;
  QString xMotivo, chave, protocolo, digest, erroEnvio;
  bool danfeImpressa = false;
  bool registroPendente = false;  // the authorisation waits for the database
  QStringList falhasSaneamento;   // notes the recovery pass could not settle
};

class TEmissaoVendaAtivo {
 public:
  // `preparar` runs the NF-e component's preparation (getPrepararAmbiente).
  TEmissaoVendaAtivo(TVIZuNFe& nfe, TDados& dados, TMontadorNFeAtivo& montador, std::function<void()> preparar,
                     std::function<int()> emitente, std::function<QString()> ambiente);
  // Gives back the number taken and not used.
  ~TEmissaoVendaAtivo();
  TEmissaoVendaAtivo(const TEmissaoVendaAtivo&) = delete;
  TEmissaoVendaAtivo& operator=(const TEmissaoVendaAtivo&) = delete;

  // "Emite". False when the road ended before the send. The note's number
  // is taken from the issuer's counter when the note is built.
  bool BitBtn2Click(const TDadosVendaAtivo& venda);
  // The issuer's row read again (its counter advanced when the number was taken).
  void AtualizarNumeroNota();

  TTelaEmissaoAtivo Tela;
  TVIZuNFeDANFEClass* Danfe = nullptr;
  std::function<void(const std::string&)> DefinirLayout;  // ConfigNfe.LocalRave
  std::string PastaPrograma;  // folder of "logoDanfe.jpg"
  QString Estacao;            // the workstation the rows are written for (EstacaoAtual())
  int CarenciaPendentes = kCarenciaEnvioSegundos;
  TTentativasRegistro TentativasRegistro;

  const TResultadoEmissaoAtivo& Resultado() const { return FResultado; }

 private:
  bool Verificar(const TDadosVendaAtivo& venda);
  bool Gravar(const TDadosVendaAtivo& venda, const QString& chave);
  // -1: stop (told why), 1: the sale's note is settled, 0: go on with the emission.
  int ResolverPendente();
  void GuardarPendente(const QString& chave);
  void ImprimirDanfe();
  void finalizaForm();
  QString Usuario() const;

  TVIZuNFe& FNFe;
  TDados& FDados;
  TMontadorNFeAtivo& FMontador;
  std::function<void()> FPreparar;
  std::function<int()> FEmitente;
  std::function<QString()> FAmbiente;
  TResultadoEmissaoAtivo FResultado;
  bool FEmitindo = false;
  TNotaReservada FReserva;
  // The note of this sale sent with no answer: settled before anything else
  // is sent for the sale.
  TNotaPendente FPendente;
  // The note of this sale the authority refused, held for mending: FReserva
  // is its row until the mended note is stored on it.
  TNotaPendente FRecusada;
  // While the screen is open, the outcome of those two notes is its to tell.
  TNotasDaTela FNotasDaTela{[this] {
    return QStringList{FPendente.Valida() ? FPendente.chave : QString(),
                       FRecusada.Valida() ? FRecusada.chave : QString()};
  }};
  QString FArquivoAutorizado;
  QString FAmbienteNota;  // the environment of the note being sent ("1", "2")
};

}  // namespace vizu
