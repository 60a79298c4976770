// What the fiscal screens opened from the control screen share: the main
// window's state they read (issuer, environment, the shared NF-e component),
// the fixed XML roots and case-blind file lookup below them, the event batch
// number and the standard display of a failure.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {

class TDados;
class TVIZuNFe;

// The main window's state a fiscal screen works with.
struct TContextoFiscal {
  TDados& dados;
  TVIZuNFe& nfe;
  std::function<QString()> codigoEmitente;  // "Codigo do Emitente" when none is selected
  std::function<QString()> cnpjEmitente;
  std::function<QString()> ambiente;  // "1" production, "2" homologation
};

inline constexpr const char* kSemEmitente = "Codigo do Emitente";

// Now in the issuer's state (the state of the issuer with that code), as the
// notes and events are dated, whatever zone the computer's clock keeps:
// what a screen offers, a row records and a report prints. The state's
// table gives the offset, so no component need be prepared for it first.
QDateTime AgoraNoEstado(TDados& dados, int codigoEmitente);
QDateTime AgoraNoEstado(const TContextoFiscal& contexto);

// Rewrites the shared component's settings for the selected issuer.
void PrepararComponente(TContextoFiscal& contexto);

// The fixed root of the stored XML files: "XML_NFeTavro/" below the
// program's root for production ("1", trimmed), "XML_NfeTeste/" otherwise.
QString PastaRaizXml(const QString& ambiente);
// The path as it exists on disk, each name in it matched without regard to case
// when the exact name is missing ("-NFe.xml" finds "-nfe.xml"); the path
// unchanged when nothing matches.
QString LocalizarSemCaixa(const QString& caminho);
// Names of the regular files of the folder ending in ".xml" in any case,
// sorted; empty when the folder does not exist.
QStringList ArquivosXml(const QString& pasta);

// The batch number of an event: the local date-time as "mmddyyhhnn".
std::int64_t NumeroLoteEvento(const QDateTime& agora);

QDateTime DataHoraQt(TDateTime valor);
// "dd/MM/yyyy hh:mm:ss"; empty for an unset date.
QString TextoDataHora(TDateTime valor);

// Ends a command quietly after its own message was shown (the entry checks'
// silent abort). `campo` names the control to focus ("Edit21" ...) and
// `pagina` the page to show, when the check asks for one.
class EAbortSilencioso : public std::exception {
 public:
  EAbortSilencioso() = default;
  EAbortSilencioso(QString campo, QString pagina) : campo(std::move(campo)), pagina(std::move(pagina)) {}
  const char* what() const noexcept override { return "Operação interrompida"; }
  QString campo;
  QString pagina;
};

// The program's display of a failure that ends a command: the message in
// an error box titled "Erro".
void ExibirErro(const std::exception& erro);
// Runs the command, showing any failure with ExibirErro (a silent abort
// shows nothing); false when it failed.
bool ExecutarComando(const std::function<void()>& comando);

}  // namespace vizu
