// A batch of events as one request carries it: the envEvento writer, and
// the readers that fill the batch from an event document or from INI text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/xml/fscGerador.h"
#include "foundation/xml/fscSignature.h"
#include "webservices/messages/fscEventoNFe.h"

namespace vizu {

// Raised by ObterNomeArquivo for a kind without a request file name.
class EventoException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TInfEventoCollectionItem {
 public:
  TInfEvento InfEvento;
  TSignature signature;
  // Filled when the authority answers.
  TRetInfEvento RetInfEvento;
  // The event's XML when it was read from XML.
  std::string XML;
};
using TInfEventoCollection = TListaEvento<TInfEventoCollectionItem>;

class TEventoNFe {
 public:
  TEventoNFe() = default;
  TEventoNFe(const TEventoNFe&) = delete;
  TEventoNFe& operator=(const TEventoNFe&) = delete;

  // Output text and alerts of GerarXML.
  TGerador Gerador;
  std::int64_t idLote = 0;
  TInfEventoCollection Evento;
  // Written in every version attribute and in verEvento.
  std::string Versao;

  // Writes the envEvento request of the whole batch into
  // Gerador.ArquivoFormatoXML (emptied first, with the alerts) and sets each
  // event's id. Never throws for bad content: every broken rule is an alert,
  // and the result is true only when there is none, so a caller can refuse
  // to send a request the authority would reject.
  bool GerarXML();

  // Appends one event read from an event document (evento or
  // procEventoNFe; the answer of a procEventoNFe goes into the entry's
  // RetInfEvento). The result is the reader's.
  bool LerXMLFromString(const std::string& AXML);
  // The same from a file; a file that cannot be read throws.
  bool LerXML(const std::string& CaminhoArquivo);

  // Replaces the batch by the events of an INI text or file (sections
  // EVENTO001, EVENTO002, ... up to the first without a key); CCe makes
  // every event a correction letter. Throws the INI loader's and the date
  // conversion's errors; the batch is emptied first all the same.
  bool LerFromIni(const std::string& AIniString, bool CCe = false);

  // File name of the request of a kind; EventoException for a kind without
  // one.
  std::string ObterNomeArquivo(TfscTpEvento tpEvento) const;

 private:
  void GerarEvento(TInfEventoCollectionItem& item);
  void GerarDetalhe(const TInfEvento& evento);
  void GerarEPEC(const TInfEvento& evento);
  void GerarAutor(const TDetEvento& det, const char* idOrgao, const char* idTipo, const char* idVerAplic);
};

}  // namespace vizu
