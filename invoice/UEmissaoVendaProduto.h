// The road of a product-sale NF-e from the screen's "Emitir" to the tax
// authority and back: checks, confirmation, preparation of the NF-e
// component, build, signature, used-key check, schema validation, the note's
// rows recorded before the send, the send, and the outcome by the
// authority's status code (status recorded, DANFE printed, notices). The
// note's number is taken from the issuer's counter when the note is built
// (the screen shows the number that will probably be used), and kept by the
// screen until a note of it may have reached the authority. Also the
// unsigned preview of "Visualizar".
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/URespostasGuardadas.h"
#include "invoice/UNotaPendenteVenda.h"
#include "invoice/UVendaProdutoDados.h"

namespace vizu {

class TDados;
class TVIZuNFe;
class TVIZuNFeDANFEClass;
class TMontadorNFeVenda;

// What the screen does around the road; every member may be left empty.
struct TTelaEmissaoVenda {
  // "Emitir" enabled or disabled.
  std::function<void(bool)> HabilitarEmitir;
  // The screen takes no input (true) from the confirmation until the road
  // ends, however it ends.
  std::function<void(bool)> Ocupada;
  // The authority's reply: raw receipt reply, full reply, reason, status code.
  std::function<void(const QString& retWS, const QString& retornoWS, const QString& motivo, const QString& cStat)>
      MostrarRetorno;
  // The rejection notice: the reason and the solution lines. Empty: a
  // message box through the dialog service.
  std::function<void(const QString& motivo, const QStringList& solucao)> AvisoErro;
  // The screen reset after a finished note, with the issuer's next number
  // ("000000124"), then the hand-over to the control screen.
  std::function<void(const QString& proximoNumero)> finalizaForm;
  std::function<void()> chamaRelacaoNota;
  // The payment list shown again after the rows were stored.
  std::function<void()> MostrarFormaPagamento;
  // The number taken for the note ("000000124"), when it differs from the
  // one shown.
  std::function<void(const QString& numero)> MostrarNumero;
};

// What one "Emitir" came to (for the screen and the tests).
struct TResultadoEmissaoVenda {
  bool enviada = false;      // the send was attempted
  int cStat = 0;             // mStatus
  QString xMotivo;           // mMotivo
  QString chave, protocolo, digest;
  QString erroEnvio;         // the send's error text
  bool danfeImpressa = false;
  // The authorisation is kept to be written when the database answers again.
  bool registroPendente = false;
  // Notes the recovery pass before the emission could not settle.
  QStringList falhasSaneamento;
};

class TEmissaoVendaProduto {
 public:
  // `preparar` runs the NF-e component's preparation (getPrepararAmbiente);
  // `ambiente` gives the main window's environment code.
  TEmissaoVendaProduto(TVIZuNFe& nfe, TDados& dados, TMontadorNFeVenda& montador, std::function<void()> preparar,
                       std::function<QString()> ambiente);
  // Gives back the number taken and not used.
  ~TEmissaoVendaProduto();
  TEmissaoVendaProduto(const TEmissaoVendaProduto&) = delete;
  TEmissaoVendaProduto& operator=(const TEmissaoVendaProduto&) = delete;

  // "Emitir". False when the road ended before the send (a check failed,
  // the user said No, no settings row, a used key, a schema error, the rows
  // could not be stored). A failed check or build step raises
  // EAbortSilencioso after its message; other errors propagate.
  bool Emitir(TDadosVendaProduto& venda);
  // "Visualizar": the unsigned note written into the preview folder and
  // printed through the preview DANFE.
  void Visualizar(const TDadosVendaProduto& venda);

  // The issuer's row read again: its counter was advanced when the number
  // was taken.
  void AtualizarNumeroNota();

  TTelaEmissaoVenda Tela;
  // The DANFE of the emission (layout-file engine) and of the preview.
  TVIZuNFeDANFEClass* DanfeEmissao = nullptr;
  TVIZuNFeDANFEClass* DanfePrevia = nullptr;
  // Sets the emission DANFE's layout file (ConfigNfe.LocalRave).
  std::function<void(const std::string&)> DefinirLayout;
  // The DANFE options file ([DANFE] ImpFantasia, ImpUNTrib), the folder of
  // "logoDanfe.jpg" and the preview folder.
  std::string ArquivoOpcoesDanfe;
  std::string PastaPrograma;
  std::string PastaPrevia;
  // The workstation the rows are written for (EstacaoAtual()).
  QString Estacao;
  // How long a send may still be in progress elsewhere before the
  // emission settles its note by the protocol query.
  int CarenciaPendentes = kCarenciaEnvioSegundos;
  // How the answer is written when the database does not take it at once.
  TTentativasRegistro TentativasRegistro;

  const TResultadoEmissaoVenda& Resultado() const { return FResultado; }

 private:
  TNumeracaoNota Numeracao(const TDadosVendaProduto& venda, const QString& ambiente) const;
  bool GravarNota(const TDadosVendaProduto& venda, const QString& chave, const QString& ambiente);
  bool RegistrarStatus();
  // -1: stop (told why), 1: the sale's note is settled, 0: go on with the emission.
  int ResolverPendente();
  void GuardarPendente(const QString& chave);
  void ImprimirDanfe();
  // The DANFE of an authorised note: a failed print comes back as its
  // message, told once the screen is finished (never offering "Emitir").
  QString ImprimirDanfeAutorizada();
  void AvisarDanfeNaoImpresso(const QString& chave, const QString& erro);
  void AvisoAutorizada(const QString& texto);
  void finalizaForm();
  void Aviso(const QString& motivo, const QStringList& solucao);
  QString Usuario() const;

  TVIZuNFe& FNFe;
  TDados& FDados;
  TMontadorNFeVenda& FMontador;
  std::function<void()> FPreparar;
  std::function<QString()> FAmbiente;
  TResultadoEmissaoVenda FResultado;
  QString FNomeDest, FCnpjDest;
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
