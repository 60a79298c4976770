// The authorised document: a signed NF-e joined with its authorisation
// protocol in one nfeProc element.
#pragma once

#include <string>

#include "document/fscNFeCampos.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"
#include "foundation/xml/fscLeitor.h"

namespace vizu {

class TProcNFe : public TObjetoNFe<TProcNFe> {
 public:
  TProcNFe() = default;
  TProcNFe(const TProcNFe&) = delete;
  TProcNFe& operator=(const TProcNFe&) = delete;

  // Receives the envelope and the alerts; never copied by Assign.
  TGerador Gerador;

  std::string PathNFe;             // signed NF-e (read only when composing)
  std::string PathRetConsReciNFe;  // reply of the receipt query
  std::string PathRetConsSitNFe;   // reply of the situation query
  // The Id attribute of the protocol's infProt ("ID" and the protocol
  // number), as read; empty when the protocol had none or was set in code.
  std::string Id;
  TfscTipoAmbiente tpAmb{};
  std::string verAplic;
  std::string chNFe;
  TDateTime dhRecbto{};
  // UTC offset dhRecbto was read with ("-03:00"); empty for a time set in
  // code, which takes the offset of the authorising state.
  std::string dhRecbtoFuso;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;  // layout version text, such as "4.00"
  int cMsg = 0;
  std::string xMsg;
  std::string XML_NFe;   // the signed NF-e
  std::string XML_prot;  // the protNFe element

  // Builds the envelope into Gerador.ArquivoFormatoXML. When XML_NFe and
  // XML_prot are both empty they are first composed from the files and the
  // protocol fields. True when something was written and no alert was
  // raised; otherwise false, with the previous output cleared.
  bool GerarXML();

  template <class V>
  static void Campos(V& v) {
    using C = TProcNFe;
    VIZU_CAMPO(PathNFe);
    VIZU_CAMPO(PathRetConsReciNFe);
    VIZU_CAMPO(PathRetConsSitNFe);
    VIZU_CAMPO(Id);
    VIZU_CAMPO(tpAmb);
    VIZU_CAMPO(verAplic);
    VIZU_CAMPO(chNFe);
    VIZU_CAMPO(dhRecbto);
    VIZU_CAMPO(dhRecbtoFuso);
    VIZU_CAMPO(nProt);
    VIZU_CAMPO(digVal);
    VIZU_CAMPO(cStat);
    VIZU_CAMPO(xMotivo);
    VIZU_CAMPO(Versao);
    VIZU_CAMPO(cMsg);
    VIZU_CAMPO(xMsg);
    VIZU_CAMPO(XML_NFe);
    VIZU_CAMPO(XML_prot);
  }

 private:
  std::string ComporProtocolo() const;
  // The reply's protNFe of the note's key with a protocol number (nProt is
  // set from it); "" when there is none. `outros` counts the others.
  std::string ProtNFeDaChave(TLeitor& leitor, int& outros);
  std::string ProtocoloDoRecibo();
  std::string ProtocoloDaSituacao();
};

}  // namespace vizu
