// The writer's entry point: the access key, the envelope around the document
// (nfeProc, NFe, infNFe, infNFeSupl, the signature and the protocol) and the
// order of the top-level groups.
#include "document/fscNFeW.h"

#include "document/fscLayoutTXT.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/fiscal/fscTimeZone.h"

namespace vizu {

TNFeW::TNFeW(TNFe& AOwner) : NFe(AOwner) {
  Gerador.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  Gerador.Opcoes.QuebraLinha = ";";
}

std::string TNFeW::EscaparXml(std::string_view texto) { return vizu::EscaparXml(texto); }

std::string TNFeW::DataHoraComFuso(TDateTime dataHora, std::string_view fusoLido) const {
  // The component's own setting is a copy made for this run: no other
  // thread writes it meanwhile.
  if (FusoHorario) return DataHoraComFusoLido(*FusoHorario, NFe.Ide.cUF, dataHora, fusoLido);
  return DataHoraComFusoLido(NFe.Ide.cUF, dataHora, fusoLido);
}

std::string TNFeW::ObterNomeArquivo() const {
  return SomenteDigitos(NFe.infNFe.ID) + "-nfe.xml";
}

bool TNFeW::GerarXml() {
  Gerador.ListaDeAlertas.clear();

  const double versao = NFe.infNFe.Versao;
  Usar_tcDe4 = versao >= 3.10;
  Versao = Copiar(NFe.infNFe.VersaoStr(), 9, 4);

  // The key's issuer is the fiscal office for a document it issues itself.
  const std::string& documento =
      NFe.Avulsa.CNPJ.empty() ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
  int tpEmis = 0;
  {
    const std::string codigo = TipoEmissaoParaTexto(NFe.Ide.tpEmis);
    for (char c : codigo) {
      if (c >= '0' && c <= '9') tpEmis = tpEmis * 10 + (c - '0');
    }
  }
  ChaveNFe = ComporChaveAcesso(NFe.Ide.cUF, documento, NFe.Ide.serie, NFe.Ide.dEmi,
                               NFe.Ide.nNF, tpEmis, NFe.Ide.cNF, NFe.Ide.modelo, -1);
  NFe.infNFe.ID = "NFe" + ChaveNFe;
  NFe.Ide.cDV = DigitoDaChave(NFe.infNFe.ID);
  // A code read as zeros stays marked as such, so that the next run keeps
  // the key too instead of drawing a code.
  if (NFe.Ide.cNF != kCodigoNumericoLidoZero) NFe.Ide.cNF = CodigoNumericoDaChave(NFe.infNFe.ID);

  Gerador.LayoutArquivoTXT.clear();
  if (Opcoes.GerarTXTSimultaneamente) {
    for (std::string& linha : DividirTexto(U'\n', ObterLayoutTXT(Versao))) {
      std::string l = TrocarTexto(linha, "\r", "");
      if (!l.empty()) Gerador.LayoutArquivoTXT.push_back(std::move(l));
    }
  }
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ArquivoFormatoTXT.clear();

  const bool autorizada = !NFe.procNFe.nProt.empty();
  const std::string ns = "xmlns=\"" + std::string(NamespaceNFe) + "\"";
  if (autorizada) Gerador.wGrupo("nfeProc " + NFe.infNFe.VersaoStr() + " " + ns);

  Gerador.wGrupo("NFe " + ns);
  Gerador.wGrupo("infNFe " + NFe.infNFe.VersaoStr() + " Id=\"" + EscaparXml(NFe.infNFe.ID) +
                 "\"");
  GerarInfNFe();
  Gerador.wGrupo("/infNFe");

  GerarInfNFeSupl();
  GerarAssinatura();
  Gerador.wGrupo("/NFe");

  if (autorizada) {
    GerarProtocolo();
    Gerador.wGrupo("/nfeProc");
  }

  Gerador.gtAjustarRegistros(NFe.infNFe.ID);
  return Gerador.ListaDeAlertas.empty();
}

void TNFeW::GerarInfNFe() {
  const double versao = NFe.infNFe.Versao;
  GerarIde();
  GerarEmit();
  GerarAvulsa();
  if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() ||
      NFe.Dest.EnderDest.UF == "EX" || NFe.Ide.modelo != 65)
    GerarDest();
  GerarRetirada();
  GerarEntrega();
  GerarAutXML();
  GerarDet();
  GerarTotal();
  GerarTransp();
  GerarCobr();
  if ((versao >= 3.00 && NFe.Ide.modelo != 55) || versao >= 4.00) GerarPag();
  if (versao >= 4.00) GerarInfIntermed();
  GerarInfAdic();
  GerarExporta();
  GerarCompra();
  GerarCana();
  if (versao >= 4.00) GerarInfRespTec();
}

void TNFeW::GerarInfNFeSupl() {
  const std::string& qrCode = NFe.infNFeSupl.qrCode;
  if (qrCode.empty()) return;
  Gerador.wGrupo("infNFeSupl");
  // A query-string code stands as it is; any other is wrapped, and the
  // wrapper counts towards the size.
  const std::string texto =
      Posicao("?p=", qrCode) > 0 ? qrCode : "<![CDATA[" + qrCode + "]]>";
  Gerador.wCampo(tcStr, "ZX02", "qrCode", 100, 600, 1, texto,
                 "Texto com o QR-Code impresso no DANFE NFC-e.", false);
  if (static_cast<double>(NFe.infNFe.Versao) >= 4.00)
    Gerador.wCampo(tcStr, "ZX03", "urlChave", 21, 85, 1, NFe.infNFeSupl.urlChave,
                   "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
  Gerador.wGrupo("/infNFeSupl");
}

void TNFeW::GerarAssinatura() {
  TSignature& assinatura = NFe.signature;
  const bool semValores = assinatura.DigestValue.empty() && assinatura.SignatureValue.empty() &&
                          assinatura.X509Certificate.empty();
  const bool comValores = !assinatura.DigestValue.empty() &&
                          !assinatura.SignatureValue.empty() &&
                          !assinatura.X509Certificate.empty();
  bool gerar = false;
  switch (Opcoes.GerarTagAssinatura) {
    case taNunca: gerar = false; break;
    case taSempre: gerar = true; break;
    case taSomenteSeAssinada: gerar = comValores; break;
    case taSomenteParaNaoAssinada: gerar = semValores; break;
  }
  if (!gerar) return;
  assinatura.URI = "#NFe" + SomenteDigitos(NFe.infNFe.ID);
  assinatura.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
  assinatura.GerarXML();
  Gerador.ArquivoFormatoXML += assinatura.Gerador.ArquivoFormatoXML;
}

void TNFeW::GerarProtocolo() {
  const TProcNFe& proc = NFe.procNFe;
  // The receipt time carries an offset from 3.10 on: the one it was read
  // with, else the state's.
  const std::string dhRecbto =
      static_cast<double>(NFe.infNFe.Versao) >= 3.10
          ? DataHoraComFuso(proc.dhRecbto, proc.dhRecbtoFuso)
          : DataHoraISO(proc.dhRecbto);
  // The values come from a reply of the tax authority: they are escaped so
  // that none of them can break the envelope.
  std::string t = "<protNFe " + NFe.infNFe.VersaoStr() + ">";
  // The protocol's own Id, when it had one, goes back as it came.
  t += proc.Id.empty() ? "<infProt>" : "<infProt Id=\"" + EscaparXml(proc.Id) + "\">";
  t += "<tpAmb>" + TipoAmbienteParaTexto(proc.tpAmb) + "</tpAmb>";
  t += "<verAplic>" + EscaparXml(proc.verAplic) + "</verAplic>";
  t += "<chNFe>" + EscaparXml(proc.chNFe) + "</chNFe>";
  t += "<dhRecbto>" + EscaparXml(dhRecbto) + "</dhRecbto>";
  t += "<nProt>" + EscaparXml(proc.nProt) + "</nProt>";
  t += "<digVal>" + EscaparXml(proc.digVal) + "</digVal>";
  t += "<cStat>" + std::to_string(proc.cStat) + "</cStat>";
  t += "<xMotivo>" + EscaparXml(proc.xMotivo) + "</xMotivo>";
  // The message goes only with its text: the schema takes no empty one.
  if (!proc.xMsg.empty()) {
    t += "<cMsg>" + std::to_string(proc.cMsg) + "</cMsg>";
    t += "<xMsg>" + EscaparXml(proc.xMsg) + "</xMsg>";
  }
  t += "</infProt>";
  t += "</protNFe>";
  Gerador.wTexto(t);
}

}  // namespace vizu
