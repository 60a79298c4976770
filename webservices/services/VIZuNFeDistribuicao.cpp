// The document distribution on the NF-e call template.
#include "webservices/services/VIZuNFeDistribuicao.h"

#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/util/VIZuUtilBase.h"
#include "webservices/messages/fscDistDFeInt.h"

namespace vizu {

namespace {

// A part of a file name taken from a reply: ASCII letters and digits only
// (access keys are digits, alphanumeric ones letters too), so that no "..",
// separator or control character of a third party reaches the file system.
std::string ParteDeNome(std::string_view texto) {
  // Keeps only ASCII letters and digits and drops everything else, so "../35ab/" becomes "35ab",
  // and an input with none of them yields an empty part.
  std::string r;
  for (char c : texto) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) r += c;
  }
  return r;
}

}  // namespace

// The qualified call runs this class's Clear, which resets the base state and then the
// distribution settings and reply holder.
TDistribuicaoDFe::TDistribuicaoDFe(TVIZuNFe* AOwner) : TNFeWebService(AOwner) { TDistribuicaoDFe::Clear(); }

void TDistribuicaoDFe::Clear() {
  TNFeWebService::Clear();
  FPStatus = stDistDFeInt;
  FPLayout = LayDistDFeInt;
  FArqEnv = "con-dist-dfe";
  FArqResp = "dist-dfe";
  FBodyElement = "nfeDistDFeInteresse";
  FHeaderElement.clear();
  // A fresh reply object per Clear, so documents and names of an earlier reply are not carried
  // into the next one.
  FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
  FListaArqs.clear();
}

void TDistribuicaoDFe::DefinirURL() {
  FVersaoServico.clear();
  FURL.clear();
  double versao = VersaoDFParaNumero(ConfiguracoesNFe().Geral().VersaoDF);
  // The address is always read for the national environment ("AN"), with the model taken from the
  // chNFe key and the same version number that is formatted for the message.
  NFeOwner()->TVIZuDFe::LerServicoDeParams(ModeloDFParaNome(ModeloPorChave(chNFe)), "AN",
                                           ConfiguracoesNFe().WebServices().Ambiente, LayOutParaServico(FPLayout),
                                           versao, FURL, FServico, FSoapAction);
  FVersaoServico = VersaoComDuasCasas(versao);
}

void TDistribuicaoDFe::DefinirServicoEAction() {
  FServico = PrefixoWsdl() + "NFeDistribuicaoDFe";
  FSoapAction = FServico + "/nfeDistDFeInteresse";
}

void TDistribuicaoDFe::DefinirDadosMsg() {
  TDistDFeInt dist(FVersaoServico, "xmlns=\"" + NFeOwner()->GetNameSpaceURI() + "\"", "nfeDadosMsg", "consChNFe",
                   "chNFe", true);
  dist.tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  dist.cUFAutor = cUFAutor;
  dist.CNPJCPF = CNPJCPF;
  dist.ultNSU = Aparar(ultNSU);
  dist.NSU = Aparar(NSU);
  dist.Chave = Aparar(chNFe);
  AplicarOpcoesGerador(dist.Gerador);
  dist.GerarXML();
  FDadosMsg = dist.Gerador.ArquivoFormatoXML;
}

void TDistribuicaoDFe::Arquivar(TdocZipCollectionItem& item) {
  FNomeArq.clear();
  // Items with no XML or an unknown schema get no name; FNomeArq stays cleared, so NomeArq reports
  // empty for them.
  if (item.XML.empty() || !item.SchemaConhecido) return;
  switch (item.schema) {
    case schresNFe:
      FNomeArq = ParteDeNome(item.resDFe.chDFe) + "-resNFe.xml";
      break;
    case schresEvento:
      // Event summary name: the event code's digits, the sanitised key, then the sequence padded
      // to two digits (sequence 1 gives "01").
      FNomeArq = SomenteDigitos(TpEventoParaCodigo(item.resEvento.tpEvento)) + ParteDeNome(item.resEvento.chDFe) +
                 InteiroComZeros(item.resEvento.nSeqEvento, 2) + "-resEventoNFe.xml";
      break;
    case schprocNFe:
      FNomeArq = ParteDeNome(item.resDFe.chDFe) + "-nfe.xml";
      break;
    case schprocEventoNFe:
      // A processed event is named by the digits of its Id alone.
      FNomeArq = SomenteDigitos(item.procEvento.Id) + "-procEventoNFe.xml";
      break;
    default:
      break;
  }
  // The name is set on the item and listed even when saving is off; only named documents reach the
  // list.
  item.NomeArq = FNomeArq;
  if (FNomeArq.empty()) return;
  FListaArqs.push_back(FNomeArq);

  TArquivosConfNFe& arquivos = ConfiguracoesNFe().Arquivos();
  const bool evento = item.schema == schresEvento || item.schema == schprocEventoNFe;
  // Event documents need both the general and the event saving switches.
  if (!arquivos.Salvar || (evento && !arquivos.SalvarEvento)) return;

  // Dated by the document (its emission or its event); one that carries no
  // date goes under today in the configured state.
  TDateTime data = item.resDFe.dhEmi;
  // Fallback order is emission date, then summary event date, then processed event date; a zero
  // left here goes on to the folder lookup.
  if (data == 0) data = item.resEvento.dhEvento;
  if (data == 0) data = item.procEvento.dhEvento;
  std::string pasta;
  switch (item.schema) {
    case schresNFe:
    case schprocNFe:
      pasta = arquivos.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE, data);
      break;
    case schresEvento:
      pasta = arquivos.GetPathDownloadEvento(item.resEvento.tpEvento, item.resDFe.xNome, item.resEvento.CNPJCPF,
                                             item.resDFe.IE, data);
      break;
    // Only schprocEventoNFe reaches this branch, since every other schema returned earlier with an
    // empty name.
    default:
      pasta = arquivos.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome, item.procEvento.CNPJ,
                                             item.resDFe.IE, data);
      break;
  }
  // A separator is added only when the folder does not already end with one.
  GravarArquivo(pasta + (pasta.ends_with('/') ? "" : "/") + FNomeArq, item.XML);
}

bool TDistribuicaoDFe::TratarResposta() {
  ExtrairMensagem({"nfeDistDFeInteresseResult", "nfeResultMsg"});
  ExigirResposta();

  // One read: the reader decodes the entities of each text itself, so the
  // names kept on the items are those of this read.
  FretDistDFeInt->Leitor.Arquivo = FRetWS;
  FretDistDFeInt->LerXml();
  for (int i = 0; i < FretDistDFeInt->docZip.Count(); ++i) {
    TdocZipCollectionItem& item = *FretDistDFeInt->docZip.GetItem(i);
    // A document that failed to read is logged, then still passed to Arquivar, which files it only
    // if it has XML and a known schema.
    if (!item.Erro.empty()) FazerLog("Documento NSU " + item.NSU + " não lido: " + item.Erro, false);
    Arquivar(item);
  }
  FMsg = FretDistDFeInt->xMotivo;
  // Only cStat 137 or 138 counts as success; any other status returns false with the authority's
  // xMotivo left in FMsg.
  return FretDistDFeInt->cStat == 137 || FretDistDFeInt->cStat == 138;
}

std::string TDistribuicaoDFe::TextoDeLog() {
  const TRetDistDFeInt& r = *FretDistDFeInt;
  return "Versão Layout: " + r.versao + " \r\n" +
         "Ambiente: " + TipoAmbienteParaTexto(r.tpAmb) + " \r\n" +
         "Versão Aplicativo: " + r.verAplic + " \r\n" +
         "Status Código: " + std::to_string(r.cStat) + " \r\n" +
         "Status Descrição: " + r.xMotivo + " \r\n" +
         "Resposta: " + (r.dhResp == 0 ? std::string() : DataHoraFormatada(r.dhResp, "dd/mm/yyyy hh:nn:ss")) +
         " \r\n" +
         "Último NSU: " + r.ultNSU + " \r\n" +
         "Máximo NSU: " + r.maxNSU + " \r\n";
}

std::string TDistribuicaoDFe::TextoDeErro(const std::exception&) {
  // The exception is not used; the text is always the same.
  return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace vizu
