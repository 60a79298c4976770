// What the screens' tests share: the offscreen Qt application of the test
// program, the dialog service that answers by script and records every
// request, and an SQLite data module in a temporary root with an issuer.
#pragma once

#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/data/UDados.h"
#include "app/shell/UDialogos.h"
#include "foundation/tables/VIZuIBGE.h"

class QWidget;

namespace vizu::teste {

// One request made to the dialog service.
struct TPedidoFeito {
  QString tipo;  // "Mensagem", "EscolherItem", "EscolherArquivoAbrir", ...
  TPedidoMensagem mensagem;
  TPedidoEscolha escolha;
  QString titulo;
  QString pasta;  // the folder a file or folder chooser was asked to open in
};

// Answers from `respostas` in order (TResultadoModal for messages, int for
// picks, QString for choosers, bool for the printer); a request with no
// answer left fails the test and gets the "gave up" answer.
class TDialogosRoteiro : public IVIZuDialogos {
 public:
  std::deque<QVariant> respostas;
  std::vector<TPedidoFeito> pedidos;
  // Runs while a message is before the person, before its answer (what a
  // real box lets through its own event loop meanwhile).
  std::function<void(const TPedidoMensagem&)> aoPerguntar;
  std::vector<QUrl> urls;
  QString areaDeTransferencia;
  int saidasPedidas = 0;

  TResultadoModal Mensagem(const TPedidoMensagem& pedido) override;
  QString EscolherArquivoAbrir(const QString& titulo, const QString& pasta, const QString& filtro) override;
  QString EscolherArquivoSalvar(const QString& titulo, const QString& pasta, const QString& filtro) override;
  QString EscolherPasta(const QString& titulo, const QString& pasta) override;
  bool EscolherImpressora(QPrinter& impressora) override;
  int EscolherItem(const TPedidoEscolha& pedido) override;
  // Answered by a QString ("" gives up); recorded as "PedirTexto" with its caption.
  QString PedirTexto(const QString& titulo, const QString& rotulo) override;
  bool AbrirURL(const QUrl& url) override;
  void CopiarTexto(const QString& texto) override { areaDeTransferencia = texto; }
  QString TextoCopiado() override { return areaDeTransferencia; }
  void PedirSaida() override { ++saidasPedidas; }

 private:
  QVariant Proxima(const QString& tipo);
};

// Installs a scripted service for the scope of the object.
class RoteiroInstalado {
 public:
  RoteiroInstalado();
  ~RoteiroInstalado();
  TDialogosRoteiro* operator->() { return FRoteiro; }
  TDialogosRoteiro& operator*() { return *FRoteiro; }

 private:
  TDialogosRoteiro* FRoteiro;
};

// Answers the modal windows the program shows (the real ones, run by their
// own event loop, as on a desktop) through their widgets: while the object
// lives, each window of type `Janela` that becomes the active modal widget
// is handed to `responder`, which types in its fields and clicks its
// buttons. A window still open after its answer fails the test and is
// closed. Dialogs the program opens must then be run for real (exec).
class RespostaAJanela {
 public:
  explicit RespostaAJanela(std::function<bool(QWidget&)> responder);
  ~RespostaAJanela();
  int respondidas = 0;

  // For one type of window.
  template <typename Janela>
  static std::function<bool(QWidget&)> De(std::function<void(Janela&)> responder) {
    return [responder](QWidget& w) {
      auto* j = dynamic_cast<Janela*>(&w);
      if (j != nullptr) responder(*j);
      return j != nullptr;
    };
  }

 private:
  struct TVigia;
  std::unique_ptr<TVigia> FVigia;
};

// An SQLite data module in a new temporary root (removed at the end), with
// one issuer in homologation and one user, both current rows.
class BancoDeTeste {
 public:
  BancoDeTeste();
  ~BancoDeTeste();
  TDados& dados() { return *FDados; }
  const std::string& raiz() const { return FRaiz; }
  int emitente = 0;
  static constexpr const char* kCnpj = "11222333000181";

 private:
  std::string FRaiz;
  TVIZuIBGE FIbge;
  std::unique_ptr<TDados> FDados;
};

}  // namespace vizu::teste
