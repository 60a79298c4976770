// The preparation of the program's one NF-e component before every fiscal
// operation: the whole configuration written again from the selected issuer,
// the settings row and the environment the main window shows; the
// web-service waits alone; and the issuer's certificate picked from the
// certificate store and stored with the issuer.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace vizu {

class TDados;
class TVIZuNFe;

class TPreparacaoNFe {
 public:
  // `ambiente` gives the environment the main window shows ("1" production).
  TPreparacaoNFe(TVIZuNFe& nfe, TDados& dados, std::function<QString()> ambiente);

  // Rewrites every setting of the component (idempotent). An issuer whose
  // certificate type is "A1" signs with the libxml2 signer like every other.
  // The CA bundle that verifies the authority's servers comes from
  // Connection.ini [SEFAZ] CAFILE when the key is there.
  void getPrepararAmbiente();
  // The web-service time-out, the first receipt query and its retries.
  void setTempoEspera();

  // The "Certificado" button: with an issuer selected, lets the user pick a
  // certificate of the store and stores its serial with the issuer. Giving
  // up keeps the stored serial. Returns the serial stored ("" when none).
  QString SelecionarCertificado(bool emitenteSelecionado);
  // Stores the serial (at most 60 characters) with the current issuer; false,
  // after telling the user, when there is no settings row.
  bool GravarCertificado(const QString& serie);

  // The schema folder last set.
  const std::string& vLocalShemas() const { return FLocalSchemas; }
  // Folder of the events (fixed, below the program's root).
  static std::string PastaEventos();

 private:
  TVIZuNFe& FNFe;
  TDados& FDados;
  std::function<QString()> FAmbiente;
  std::string FLocalSchemas;
};

}  // namespace vizu
