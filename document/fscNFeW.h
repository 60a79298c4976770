// The NF-e XML writer: turns one document of the model (TNFe) into the XML
// text of its layout (4.00 and the earlier 1.10, 2.00 and 3.10), optionally
// with the pipe-delimited TXT rendering of the same document.
//
// Everything goes through the writer's own generator: one group call per
// group, one field call per element and one alert per broken rule. Bad data
// never stops the writer; it becomes an alert line and the writing goes on.
// A run is successful when no alert was raised; the XML text is complete
// either way.
//
// The group writers live in one source file each (fscNFeW*.cpp), so that
// every group family can be read and changed on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "foundation/xml/fscGerador.h"

namespace vizu {

class TNFe;

// Namespace of the national NF-e standard; NFe and nfeProc both carry it.
inline constexpr std::string_view NamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Alert of a list longer than the layout allows; the limit follows in decimal.
inline constexpr std::string_view MsgMaximoOcorrencias =
    "Número de ocorrências maior que o máximo permitido - Máximo ";

class TNFeW {
 public:
  // The writer's options. The notes collection copies its configuration into
  // them before every run; the read-only ones keep their defaults.
  class TGeradorOpcoes {
   public:
    const bool GerarTagIPIparaNaoTributado = true;
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    TfscTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    const bool ValidarInscricoes = false;
    const bool ValidarListaServicos = false;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;
  };

  // The document is kept, not owned; it must outlive the writer.
  explicit TNFeW(TNFe& AOwner);
  TNFeW(const TNFeW&) = delete;
  TNFeW& operator=(const TNFeW&) = delete;

  TGerador Gerador;
  TNFe& NFe;
  TGeradorOpcoes Opcoes;
  int IdCSRT = 0;    // technical-responsible token id
  std::string CSRT;  // technical-responsible token
  // The time-zone setting of the component the note belongs to, which its
  // date-times are written with; without one, the process's shared setting.
  // Notes of components with different settings may then be written on
  // parallel threads, each with its own offset.
  std::optional<TTimeZoneConf> FusoHorario;

  // Writes the whole document. True when the generator's alert list is empty
  // afterwards. The XML is then in Gerador.ArquivoFormatoXML, the TXT (when
  // requested) in Gerador.ArquivoFormatoTXT. Changes the document in
  // infNFe.ID, Ide.cNF, Ide.cDV, signature.URI (when the signature block is
  // written), Dest.indIEDest below 3.10, an empty cEAN/cEANTrib from 4.00 and
  // an empty cEnq of a written IPI group.
  bool GerarXml();

  // The digits of infNFe.ID followed by "-nfe.xml".
  std::string ObterNomeArquivo() const;

  // False for a text of exactly six characters other than "ISENTO"; true for
  // every other text, the empty one included.
  static bool CodigoANVISAValido(std::string_view codigo);

 private:
  // Set by GerarXml for the group writers.
  bool Usar_tcDe4 = false;  // layout 3.10 or later: some values with four decimals
  std::string Versao;       // layout version as four characters, "4.00"
  std::string ChaveNFe;     // access key of this run (44 digits)

  // & < > " and ' as entities: attribute values and ready-made text.
  static std::string EscaparXml(std::string_view texto);
  // A date-time of the note with the offset it was read with, else the one
  // of the note's state by the writer's time-zone setting.
  std::string DataHoraComFuso(TDateTime dataHora, std::string_view fusoLido) const;

  // ---- frame, identification and parties (fscNFeW.cpp, fscNFeWIde.cpp,
  // fscNFeWEmit.cpp, fscNFeWDest.cpp) ----
  void GerarInfNFe();
  void GerarInfNFeSupl();
  void GerarAssinatura();
  void GerarProtocolo();
  void GerarIde();
  void GerarIdeNFref();
  void GerarRefNFe(int i);
  void GerarRefNF(int i);
  void GerarRefNFP(int i);
  void GerarRefCTe(int i);
  void GerarRefECF(int i);
  void GerarEmit();
  void GerarEnderEmit();
  void GerarAvulsa();
  void GerarDest();
  std::string GerarEnderDest();  // gives the UF it wrote
  void GerarRetirada();
  void GerarEntrega();
  void GerarAutXML();
  // Municipality rule: the code, name and UF to write for an address of the
  // given country (in and out).
  void AjustarMunicipioUF(int cPais, int& cMun, std::string& xMun, std::string& UF);

  // ---- items and product groups (fscNFeWDet.cpp, fscNFeWProd.cpp) ----
  // i is the 0-based index of the item in NFe.Det, j of a declaration in its DI list.
  void GerarDet();
  void GerarProd(int i);
  void GerarNVE(int i);
  void GerarDI(int i);
  void GerarAdi(int i, int j);
  void GerarDetExport(int i);
  void GerarRastro(int i);
  void GerarVeicProd(int i);
  void GerarObsItem(int i);

  // ---- medicine, weapon and fuel (fscNFeWMed.cpp, fscNFeWComb.cpp) ----
  void GerarMed(int i);
  void GerarArma(int i);
  void GerarComb(int i);
  void GerarCIDE(int i);
  void GerarEncerrante(int i);
  void GerarOrigComb(int i);
  void GerarICMSComb(int i);
  void GerarICMSInter(int i);
  void GerarICMSCons(int i);

  // ---- item taxes (fscNFeWImpostos*.cpp) ----
  void GerarImposto(int i);
  void GerarIPI(int i);
  void GerarII(int i);
  void GerarPIS(int i);
  void GerarPISST(int i);
  void GerarCOFINS(int i);
  void GerarCOFINSST(int i);
  void GerarISSQN(int i);
  void GerarICMSUFDest(int i);
  void GerarImpostoDevol(int i);
  // ICMS groups, normal regime and Simples Nacional.
  void GerarICMS(int i);
  std::string SufixoGrupoICMS(TfscCSTIcms CST) const;
  bool ForcarTagRejeicao938() const;
  bool ForcarTagRejeicao906() const;

  // ---- totals, billing, transport (fscNFeWTotal*.cpp) ----
  void GerarTotal();
  void GerarICMSTot();
  void GerarISSQNtot();
  void GerarRetTrib();
  void GerarCobr();
  void GerarFat();
  void GerarDup();
  void GerarTransp();
  void GerarTransporta();
  void GerarRetTransp();
  void GerarVeicTransp();
  void GerarReboque();
  void GerarVol();
  void GerarLacres(int i);

  // ---- payment and closing (fscNFeWPag*.cpp) ----
  void GerarPag();
  void GerarInfIntermed();
  void GerarInfAdic();
  void GerarObsCont();
  void GerarObsFisco();
  void GerarProcRef();
  void GerarExporta();
  void GerarCompra();
  void GerarCana();
  void GerarForDia();
  void GerarDeduc();
  void GerarInfRespTec();
};

}  // namespace vizu
