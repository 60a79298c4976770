/*
 * Fills the control screen's table of screen actions, binding each to its fiscal screen or panel,
 * with every screen given a fiscal context built from the control screen's own data. Cancellation
 * and correction letter become panels put in place of the control's placeholder frames, created on
 * first use and reused afterwards. Voiding goes through AbrirInutiliza and the binding's show
 * action, while the XML list and XML copy run as modal dialogs. Binders registered beforehand run
 * last, after the built-in actions are set.
 */
#include "app/fiscal/ULigacaoTelas.h"

#include <QDialog>
#include <QWidget>

#include <vector>

#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/data/UDados.h"
#include "app/shell/UDialogos.h"
#include "app/fiscal/UEventosNFe.h"
#include "app/fiscal/UInutiliza.h"
#include "app/fiscal/URelacaoArqXml.h"
#include "app/fiscal/UTelasFiscais.h"
#include "danfe/VIZuNFeDANFEFR.h"

namespace vizu {

namespace {

TContextoFiscal ContextoDoControle(TFControleEmissaoNFe& c) {
  const TAmbienteControle& a = c.Ambiente();
  return TContextoFiscal{*a.dados, *a.nfe, a.codigoEmitente, a.cnpj, a.ambiente};
}

// Function-local static, so registering works before any other use of this file.
std::vector<TLigadorDoControle>& Ligadores() {
  static std::vector<TLigadorDoControle> ligadores;
  return ligadores;
}

template <typename Painel>
Painel* PainelDoControle(TFControleEmissaoNFe& c, QFrame*& lugar) {
  // Once replaced, the frame already is the panel, so later calls reuse it with its state.
  if (auto* p = dynamic_cast<Painel*>(lugar)) return p;
  auto* painel = new Painel(ContextoDoControle(c), &c);
  painel->setObjectName(lugar->objectName());
  // After a cancellation or letter, the control's search runs again to refresh its list.
  painel->AoAtualizar = [&c] { c.sbPesquisaClick(); };
  // The placeholder is freed and the control's pointer now holds the panel.
  delete lugar;
  lugar = painel;
  return painel;
}

}  // namespace

void ExecutarModalPelaLigacao(const TLigacaoTelas& ligacao, QDialog& dialogo) {
  ExecutarModal(dialogo, ligacao.executarModal);
}

void MostrarPelaLigacao(const TLigacaoTelas& ligacao, QWidget* tela) {
  if (ligacao.mostrar)
    ligacao.mostrar(tela);
  else
    tela->show();
}

void RegistrarLigacaoDoControle(TLigadorDoControle ligador) { Ligadores().push_back(std::move(ligador)); }

TNotaSelecionada NotaSelecionadaDoControle(TFControleEmissaoNFe& c) {
  TConsulta& q = c.Ambiente().dados->QVendaNfe;
  TNotaSelecionada n;
  // With no current row, every field keeps its default, so the panels receive an empty selection.
  if (q.Vazia() || q.Eof()) return n;
  n.id = q.Inteiro("id");
  n.numNota = q.Inteiro("numNota");
  n.chaveNfe = q.Texto("chaveNfe").trimmed();
  n.protocolo = q.Texto("Protocolo").trimmed();
  n.status = q.Inteiro("Status");
  n.serie = q.Texto("serie").trimmed();
  n.cliente = q.Texto("Cliente").trimmed();
  return n;
}

void LigarTelasDoControle(TLigacaoTelas ligacao) {
  TTelasDoControle& telas = TelasDoControle();
  telas.cancelamento = [](TFControleEmissaoNFe& c) {
    if (!c.VerificaDoisPanelAtivo(c.pnSelecao, c.PnCartaCorrecao)) return;
    if (!c.VerificaPesquisa()) return;
    if (PainelDoControle<TPainelCancelamento>(c, c.Panel3)->Abrir(NotaSelecionadaDoControle(c))) c.Panel3->show();
  };
  telas.cartaCorrecao = [](TFControleEmissaoNFe& c) {
    if (!c.VerificaDoisPanelAtivo(c.pnSelecao, c.Panel3)) return;
    if (!c.VerificaPesquisa()) return;
    auto* painel = PainelDoControle<TPainelCartaCorrecao>(c, c.PnCartaCorrecao);
    // Set again on every opening, including for a reused panel.
    painel->ImprimirCarta = [&c](int codigo) { c.ImprimirCartaCorrecao(codigo); };
    if (painel->Abrir(NotaSelecionadaDoControle(c))) painel->show();
  };
  telas.inutilizacao = [ligacao](TFControleEmissaoNFe& c) {
    const TAmbienteControle& a = c.Ambiente();
    // An unset blocking check counts as not blocked.
    const bool bloqueada = a.emissaoBloqueada && a.emissaoBloqueada();
    if (TFInutiliza* tela = AbrirInutiliza(ContextoDoControle(c), bloqueada)) MostrarPelaLigacao(ligacao, tela);
  };
  telas.relacaoArqXml = [ligacao](TFControleEmissaoNFe& c) {
    // On the stack: the dialog is modal and is freed when the action returns.
    TFRelacaoArqXml tela(ContextoDoControle(c), &c);
    ExecutarModalPelaLigacao(ligacao, tela);
  };
  telas.copiarXml = [ligacao](TFControleEmissaoNFe& c) {
    TfrmCopiarXml tela(ContextoDoControle(c), NotaSelecionadaDoControle(c).chaveNfe, &c);
    ExecutarModalPelaLigacao(ligacao, tela);
  };
  // They run after the built-in actions, so a binder can replace any of them.
  for (const TLigadorDoControle& ligador : Ligadores()) ligador(ligacao, telas);
}

}  // namespace vizu
