/*
 * Registers the sale screens with the main menu and the NF-e control screen. When the control
 * screen asks for a product-sale screen, a builder and an emission road are created from that
 * control screen's environment. LigarEstradaVenda wires them to a new screen, and they are then
 * parented to the screen so that they live and die with it. The fixed-asset screen gets callbacks
 * that read the main window's issuer, environment and DANFE component each time they are called,
 * not once at creation.
 */
#include "invoice/URegistroTelasVenda.h"

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QWidget>

#include <memory>

#include "app/fiscal/UAvisos.h"
#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/data/UDados.h"
#include "app/fiscal/ULigacaoTelas.h"
#include "app/shell/UMenu.h"
#include "app/fiscal/UPreparacaoNFe.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "invoice/UEmissaoVendaProduto.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/UVendaAtivoTela.h"
#include "invoice/UVendaProduto.h"
#include "invoice/UVendaProdutoEstrada.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

namespace {

// The builder and the road of one sale screen live as long as the screen.
class TEstradaDaTela : public QObject {
 public:
  // montador must stay declared before emissao: members are built in declaration order, and
  // emissao takes a reference to the already-built montador.
  TEstradaDaTela(TVIZuNFe& nfe, TDados& dados, std::function<void()> preparar, std::function<QString()> ambiente)
      : montador(nfe, dados, ambiente), emissao(nfe, dados, montador, std::move(preparar), std::move(ambiente)) {}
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
  // The code function is copied into the lambda. An empty one gives issuer 0, and a text that is
  // no integer also reads as 0 through QString::toInt.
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
  // This wraps the emitir that LigarEstradaVenda has just set, so it must come after that call.
  // The digest is kept only when the send went out.
  v.emitir = [emitir, &emissao](TFVendaProduto& t) {
    emitir(t);
    if (emissao.Resultado().enviada) UltimoDigestValue() = emissao.Resultado().digest;
  };
  auto* tela = new TFVendaProduto(std::move(v));
  tela->setAttribute(Qt::WA_DeleteOnClose);
  // Ownership passes to the screen as its Qt child. With WA_DeleteOnClose, closing the screen
  // deletes the road too, which keeps the reference to emissao captured above valid while the
  // screen exists.
  estrada.release()->setParent(tela);
  MostrarPelaLigacao(ligacao, tela);
  return true;
}

// The fixed-asset sale screen reads the issuer and environment of the main
// window when it acts, and hands over to the NF-e control screen.
TAmbienteVendaAtivo AmbienteVendaAtivo(TFMenu& m) {
  TAmbienteVendaAtivo a;
  a.dados = m.Dados();
  a.nfe = &m.VIZuNFe();
  a.danfe = &m.VIZuNFeDANFEFR();
  a.definirLayout = [&m](const std::string& arquivo) { m.VIZuNFeDANFEFR().SetFastFile(arquivo); };
  // Read at each call, so a change of issuer in the main window is seen by an open screen.
  a.emitente = [&m] { return m.Label6->text().toInt(); };
  a.ambiente = [&m] { return m.Label9->text(); };
  a.prepararAmbiente = [&m] {
    // With no preparation object, nothing is prepared.
    if (m.Preparacao() != nullptr) m.Preparacao()->getPrepararAmbiente();
  };
  a.mostrarControle = [&m] { m.AbrirTela(QStringLiteral("TFControleEmissaoNFe")); };
  a.executarModal = [&m](QDialog& d) { m.Opcoes().executarModal(d); };
  a.pastaPrograma = m.Raiz();
  return a;
}

}  // namespace

void RegistrarTelasDeVenda() {
  // Later calls register nothing, so the menu and the control screen never get the entries twice.
  static bool registradas = false;
  if (registradas) return;
  registradas = true;
  RegistrarTela({QStringLiteral("TFVendaAtivo"), false,
                 [](TFMenu& m, QWidget* pai) -> QWidget* { return CriarVendaAtivo(AmbienteVendaAtivo(m), pai); }});
  // Each control screen's hook copies its own ligacao, so the sale screen opens through the link
  // that asked for it.
  RegistrarLigacaoDoControle([](const TLigacaoTelas& ligacao, TTelasDoControle& telas) {
    telas.vendaProduto = [ligacao](TFControleEmissaoNFe& c) { return AbrirVendaProduto(ligacao, c); };
  });
}

}  // namespace vizu
