/*
 * Builds the hooks the NF-e control screen calls to open the screens it does not own. The sale
 * screen gets a builder and emission pair that is parented to the screen, and a wrapped emit step
 * that records the last reply's digest. The cancellation and correction panels replace their
 * placeholder frames on first use. The voiding, XML list and copy screens are built from the
 * control's context. When the optional show and modal hooks of TLigacaoTelas are empty, the code
 * falls back to show() and exec().
 */
#include "app/ULigacaoTelas.h"

#include <QDialog>
#include <QObject>
#include <QPlainTextEdit>
#include <QWidget>

#include <memory>

#include "app/UAvisos.h"
#include "app/UControleEmissaoNFe.h"
#include "app/UDados.h"
#include "app/UEventosNFe.h"
#include "app/UInutiliza.h"
#include "app/URelacaoArqXml.h"
#include "app/UTelasFiscais.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "invoice/UEmissaoVendaProduto.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/UVendaProduto.h"
#include "invoice/UVendaProdutoEstrada.h"

namespace vizu {

namespace {

// Dereferences the environment's dados and nfe pointers, so both must be set before any hook runs.
TContextoFiscal ContextoDoControle(TFControleEmissaoNFe& c) {
  const TAmbienteControle& a = c.Ambiente();
  return TContextoFiscal{*a.dados, *a.nfe, a.codigoEmitente, a.cnpj, a.ambiente};
}

void ExecutarModal(const TLigacaoTelas& ligacao, QDialog& dialogo) {
  if (ligacao.executarModal)
    ligacao.executarModal(dialogo);
  else
    dialogo.exec();
}

void Mostrar(const TLigacaoTelas& ligacao, QWidget* tela) {
  if (ligacao.mostrar)
    ligacao.mostrar(tela);
  else
    tela->show();
}

// The builder and the road of one sale screen live as long as the screen.
class TEstradaDaTela : public QObject {
 public:
  TEstradaDaTela(TVIZuNFe& nfe, TDados& dados, std::function<void()> preparar, std::function<QString()> ambiente)
      : montador(nfe, dados, ambiente), emissao(nfe, dados, montador, std::move(preparar), std::move(ambiente)) {}
  // Declared before emissao, so it is constructed first: emissao keeps a reference to montador.
  TMontadorNFeVenda montador;
  TEmissaoVendaProduto emissao;
};

bool AbrirVendaProduto(const TLigacaoTelas& ligacao, TFControleEmissaoNFe& c) {
  const TAmbienteControle& a = c.Ambiente();
  auto estrada = std::make_unique<TEstradaDaTela>(*a.nfe, *a.dados, a.prepararAmbiente, a.ambiente);
  TEmissaoVendaProduto& emissao = estrada->emissao;
  emissao.DanfeEmissao = a.danfe;
  emissao.DefinirLayout = a.definirLayout;
  if (!a.arquivoIni.empty()) emissao.ArquivoOpcoesDanfe = a.arquivoIni;
  emissao.Tela.AvisoErro = [](const QString& motivo, const QStringList& solucao) {
    TfrmAvisoErro aviso;
    aviso.memoObs->setPlainText(motivo);
    aviso.memSolucao->setPlainText(solucao.join('\n'));
    ExibirAviso(aviso);
  };

  TAmbienteVendaProduto v;
  v.dados = a.dados;
  v.nfe = a.nfe;
  auto codigo = a.codigoEmitente;
  // Yields 0 when no code getter is set or its text is not a number.
  v.emitente = [codigo] { return codigo ? codigo().toInt() : 0; };
  v.ambiente = a.ambiente;
  v.prepararAmbiente = a.prepararAmbiente;
  v.mostrarControle = ligacao.mostrarControle;
  v.controleExiste = [] { return FControleEmissaoNFe() != nullptr; };
  v.raiz = a.pastaRaiz;
  v.executarModal = ligacao.executarModal;
  LigarEstradaVenda(v, estrada->montador, emissao);
  // The control screen's resend compares with the digest of the last reply.
  auto emitir = v.emitir;
  // Captures emissao by reference; it stays valid because the object owning it becomes the
  // screen's child below.
  v.emitir = [emitir, &emissao](TFVendaProduto& t) {
    emitir(t);
    if (emissao.Resultado().enviada) UltimoDigestValue() = emissao.Resultado().digest;
  };
  auto* tela = new TFVendaProduto(std::move(v));
  tela->setAttribute(Qt::WA_DeleteOnClose);
  // Qt now owns the builder and road: they are deleted with the screen, which deletes itself on
  // close.
  estrada.release()->setParent(tela);
  Mostrar(ligacao, tela);
  return true;
}

// The first call deletes the placeholder frame and writes the new panel into the control's own
// member through the reference, keeping the frame's object name. Later calls find the panel there
// by dynamic_cast and reuse it.
template <typename Painel>
Painel* PainelDoControle(TFControleEmissaoNFe& c, QFrame*& lugar) {
  if (auto* p = dynamic_cast<Painel*>(lugar)) return p;
  auto* painel = new Painel(ContextoDoControle(c), &c);
  painel->setObjectName(lugar->objectName());
  // After a change, the panel reruns the control's search so the list shows the new state.
  painel->AoAtualizar = [&c] { c.sbPesquisaClick(); };
  delete lugar;
  lugar = painel;
  return painel;
}

}  // namespace

TNotaSelecionada NotaSelecionadaDoControle(TFControleEmissaoNFe& c) {
  TConsulta& q = c.Ambiente().dados->QVendaNfe;
  TNotaSelecionada n;
  // An empty query, or one past its last row, gives a default-built note.
  if (q.Vazia() || q.Eof()) return n;
  n.id = q.Inteiro("id");
  n.numNota = q.Inteiro("numNota");
  n.chaveNfe = q.Texto("chaveNfe").trimmed();
  n.protocolo = q.Texto("Protocolo").trimmed();
  n.status = q.Inteiro("Status");
  return n;
}

void LigarTelasDoControle(TLigacaoTelas ligacao) {
  TTelasDoControle& telas = TelasDoControle();
  telas.vendaProduto = [ligacao](TFControleEmissaoNFe& c) { return AbrirVendaProduto(ligacao, c); };
  telas.cancelamento = [](TFControleEmissaoNFe& c) {
    if (!c.VerificaDoisPanelAtivo(c.pnSelecao, c.PnCartaCorrecao)) return;
    if (!c.VerificaPesquisa()) return;
    // The panel is shown only when Abrir accepts the selected note.
    if (PainelDoControle<TPainelCancelamento>(c, c.Panel3)->Abrir(NotaSelecionadaDoControle(c))) c.Panel3->show();
  };
  telas.cartaCorrecao = [](TFControleEmissaoNFe& c) {
    if (!c.VerificaDoisPanelAtivo(c.pnSelecao, c.Panel3)) return;
    if (!c.VerificaPesquisa()) return;
    auto* painel = PainelDoControle<TPainelCartaCorrecao>(c, c.PnCartaCorrecao);
    painel->ImprimirCarta = [&c](int codigo) { c.ImprimirCartaCorrecao(codigo); };
    if (painel->Abrir(NotaSelecionadaDoControle(c))) painel->show();
  };
  telas.inutilizacao = [ligacao](TFControleEmissaoNFe& c) {
    const TAmbienteControle& a = c.Ambiente();
    // An unset block hook counts as not blocked.
    const bool bloqueada = a.emissaoBloqueada && a.emissaoBloqueada();
    if (TFInutiliza* tela = AbrirInutiliza(ContextoDoControle(c), bloqueada)) Mostrar(ligacao, tela);
  };
  telas.relacaoArqXml = [ligacao](TFControleEmissaoNFe& c) {
    // The dialog lives on the stack, so the modal run must finish before the lambda returns.
    TFRelacaoArqXml tela(ContextoDoControle(c), &c);
    ExecutarModal(ligacao, tela);
  };
  telas.copiarXml = [ligacao](TFControleEmissaoNFe& c) {
    TfrmCopiarXml tela(ContextoDoControle(c), NotaSelecionadaDoControle(c).chaveNfe, &c);
    ExecutarModal(ligacao, tela);
  };
}

}  // namespace vizu
