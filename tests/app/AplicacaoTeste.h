// What the screens' tests share: the offscreen Qt application of the test
// program, the dialog service that answers by script and records every
// request, and an SQLite data module in a temporary root with an issuer.
#pragma once

#include <QString>
#include <QVariant>

class QLineEdit;

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/UDados.h"
#include "foundation/base/Currency.h"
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

// A copy of the program on this computer killed a moment ago and not yet
// reaped by its parent: a child process of the test (it only waits), named
// as the program names its copies (`estacao`, on the machine `maquina`).
// Matar() kills it and waits until the system shows it a zombie; it is
// reaped by Recolher() or at the end.
class CopiaMorta {
 public:
  explicit CopiaMorta(const QString& maquina);
  ~CopiaMorta();
  void Matar();
  void Recolher();
  // The process's state as /proc shows it ('S', 'Z' ...); 0 once reaped.
  char Estado() const;
  QString estacao;
  int pid = 0;
};

// Types `texto` key by key over the field's whole text, the focus in it.
void DigitarSobre(QLineEdit* campo, const QString& texto);

// What a person may type into a number field of any screen (money, a
// quantity, a rate), and what each text is read as (none: refused); a count
// or a number of a note (`inteiro`) takes only the whole ones, and no field
// takes a negative.
struct TValorDigitado {
  const char* digitado;
  std::optional<Currency> valor;
  std::optional<Currency> LidoComo(bool inteiro) const {
    return inteiro && valor && valor->Bruto() % Currency::kEscala != 0 ? std::nullopt : valor;
  }
};
inline const std::vector<TValorDigitado>& ValoresDigitados() {
  using namespace literais;
  static const std::vector<TValorDigitado> textos = {{"1.500", 1500},  {"1.500,25", 1500.25_moeda},
                                                     {"1,5", 1.5_moeda}, {"18,5", 18.5_moeda},
                                                     {"1.50", {}},      {"2.5", {}},
                                                     {"18.5", {}},      {"-1", {}}};
  return textos;
}

}  // namespace vizu::teste
