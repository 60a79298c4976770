// The authorisation service, the receipt follow-up and the stand-alone
// receipt query. A transport failure after the request went out is marked,
// so that the container reports a batch whose fate is unknown as such and
// never as a plain failure the caller would discard.
#include "webservices/services/VIZuNFeAutorizacao.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>

#include "document/fscProcNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "webservices/security/VIZuDFeSSL.h"
#include "webservices/integrator/VIZuIntegrador.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "webservices/messages/fscConsReciDFe.h"

namespace vizu {

namespace {

// 512000 bytes is 500 × 1024, the "500 Kbytes" named in the error that DefinirDadosMsg raises.
constexpr std::size_t kTamanhoMaximoDadosMsg = 512000;

// When the note's version number maps to no known version, ve400 is used.
TfscVersaoDF VersaoDaNota(const NotaFiscal& nota) {
  bool ok = false;
  const TfscVersaoDF v = NumeroParaVersaoDF(ok, static_cast<double>(nota.NFe().infNFe.Versao));
  return ok ? v : ve400;
}

// The batch's version: the first note's, else the configured one.
TfscVersaoDF VersaoDoLote(TNotasFiscais* notas, const TConfiguracoesNFe& conf) {
  if (notas == nullptr || notas->Count() == 0) return conf.Geral().VersaoDF;
  return VersaoDaNota(*notas->Items(0));
}

// The first note whose key is the digits of `chave`; null when none.
NotaFiscal* NotaDaChave(TNotasFiscais* notas, const std::string& chave) {
  // The key is reduced to digits first, so "NFe3519…" and "3519…" find the same note. Only the
  // first match is returned.
  if (notas == nullptr) return nullptr;
  const std::string digitos = SomenteDigitos(chave);
  for (int i = 0; i < notas->Count(); ++i) {
    NotaFiscal* nota = notas->Items(i);
    if (nota->NumID() == digitos) return nota;
  }
  return nullptr;
}

// Model, state code and the check of the first note's environment.
void ModeloEEstadoDoLote(TNotasFiscais* notas, const TConfiguracoesNFe& conf, TfscModeloDF& modelo, int& cUF) {
  // A batch with no notes takes the model and state from the configuration, and its environment is
  // not checked.
  if (notas == nullptr || notas->Count() == 0) {
    modelo = conf.Geral().ModeloDF();
    cUF = conf.WebServices().UFCodigo();
    return;
  }
  const TNFe& nfe = notas->Items(0)->NFe();
  bool ok = false;
  // The note's numeric model is converted through its text form. A value that does not convert
  // falls back to the configured model.
  modelo = TextoParaModeloDF(ok, std::to_string(nfe.Ide.modelo));
  if (!ok) modelo = conf.Geral().ModeloDF();
  cUF = nfe.Ide.cUF;
  // A first note built for another environment stops the batch here, before any URL is looked up.
  if (nfe.Ide.tpAmb != conf.WebServices().Ambiente) {
    throw EVIZuNFeException(
        "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");
  }
}

// The emission form whose service takes the batch: the notes' own, which
// must all go to one service (one request reaches one authority); the
// configured one without notes.
TfscTipoEmissao FormaEmissaoDoLote(TNotasFiscais* notas, const TConfiguracoesNFe& conf) {
  // Every note is compared with the first. With three notes where only the third maps to another
  // authoriser, this raises with the first and third destinations, and nothing is sent.
  if (notas == nullptr || notas->Count() == 0) return conf.Geral().FormaEmissao();
  const TNFe& primeira = notas->Items(0)->NFe();
  const std::string destino = AutorizadorDaForma(primeira.Ide.tpEmis, primeira.Ide.cUF);
  for (int i = 1; i < notas->Count(); ++i) {
    const TNFe& nfe = notas->Items(i)->NFe();
    const std::string outro = AutorizadorDaForma(nfe.Ide.tpEmis, nfe.Ide.cUF);
    if (outro != destino)
      throw EVIZuNFeException("Lote não enviado: as notas vão a autorizadores diferentes (" + destino + " e " +
                              outro + ")");
  }
  return primeira.Ide.tpEmis;
}

// A digest that differs from the signed note's means the protocol is not
// this document's.
void ConferirDigest(const TConfiguracoesNFe& conf, NotaFiscal& nota, const std::string& digVal) {
  // The check runs only when ValidarDigest is on and the protocol carries a digest. An empty
  // digVal is accepted as it is.
  if (conf.Geral().ValidarDigest && !digVal.empty() && digVal != nota.NFe().signature.DigestValue) {
    throw EVIZuNFeException("DigestValue do documento " + nota.NumID() + " não confere.");
  }
}

// A protocol read from a reply written with namespace prefixes lost them;
// its signature, the one element of another namespace, gets its own back.
std::string ProtocoloComNamespaces(std::string prot) {
  // The namespace is added to each "<Signature" tag that lacks one. "<Signature>" becomes
  // "<Signature xmlns=…>".
  static constexpr std::string_view kAbre = "<Signature";
  static constexpr std::string_view kNsAssinatura = " xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
  for (std::size_t p = prot.find(kAbre); p != std::string::npos; p = prot.find(kAbre, p + 1)) {
    const std::size_t nome = p + kAbre.size();
    const std::size_t fim = prot.find('>', nome);
    if (fim == std::string::npos) break;
    const char depois = prot[nome];
    // The character after the name must end the name. "<SignatureValue" fails this test and is
    // left alone.
    if (depois != ' ' && depois != '>' && depois != '/') continue;
    // A tag that already has a default namespace keeps it, so a second xmlns is never inserted.
    if (std::string_view(prot).substr(nome, fim - nome).find("xmlns=") != std::string_view::npos) continue;
    prot.insert(nome, kNsAssinatura);
  }
  return prot;
}

// The protocol's data into the note, once its digest is the note's.
void AplicarNaNota(const TConfiguracoesNFe& conf, NotaFiscal& nota, const TProtDFeCollectionItem& prot) {
  // The digest is checked before any field is copied, so a mismatch raises and leaves the note's
  // procNFe as it was.
  ConferirDigest(conf, nota, prot.digVal);
  TProcNFe& proc = nota.NFe().procNFe;
  proc.tpAmb = prot.tpAmb;
  proc.verAplic = prot.verAplic;
  proc.chNFe = prot.chDFe;
  proc.dhRecbto = prot.dhRecbto;
  proc.dhRecbtoFuso = prot.dhRecbtoFuso;
  proc.nProt = prot.nProt;
  proc.digVal = prot.digVal;
  proc.cStat = prot.cStat;
  proc.xMotivo = prot.xMotivo;
  proc.cMsg = prot.cMsg;
  proc.xMsg = prot.xMsg;
}

// The note's XML becomes its authorised document (the signed note and the
// protocol in an nfeProc), saved as the file settings say: over the file the
// note came from, and under its computed name when that differs.
void GravarDocumentoAutorizado(TVIZuNFe& owner, NotaFiscal& nota, const std::string& xmlProt,
                               const std::string& versao) {
  TProcNFe proc;
  // The signed note's XML declaration is removed so that it can nest inside the nfeProc.
  proc.XML_NFe = RetirarDeclaracaoXml(nota.XMLAssinado());
  proc.XML_prot = ProtocoloComNamespaces(xmlProt);
  proc.Versao = versao;
  TGerador& g = proc.Gerador;
  const TGeralConf& geral = owner.Configuracoes().Geral();
  g.Opcoes.FormatoAlerta = geral.FormatoAlerta();
  g.Opcoes.RetirarAcentos = geral.RetirarAcentos;
  g.Opcoes.RetirarEspacos = geral.RetirarEspacos;
  g.Opcoes.IdentarXML = geral.IdentarXML;
  proc.GerarXML();
  nota.SetXMLOriginal(proc.Gerador.ArquivoFormatoXML);

  TArquivosConfNFe& arquivos = owner.Configuracoes().Arquivos();
  // Nothing is written when saving is off, or when only processed notes are to be saved and this
  // note is not processed.
  if (!arquivos.Salvar || (arquivos.SalvarApenasNFeProcessadas && !nota.Processada())) return;
  std::string gravado;
  std::error_code ec;
  // The error_code overload makes a path that cannot be checked count as "no file" instead of
  // raising.
  if (!nota.NomeArq().empty() && std::filesystem::is_regular_file(nota.NomeArq(), ec)) {
    owner.Gravar(nota.NomeArq(), nota.XMLOriginal(), "", true);
    gravado = nota.NomeArq();
  }
  // When the note came from no existing file, gravado stays empty, so the document is also written
  // under its computed name.
  if (gravado != nota.CalcularNomeArquivoCompleto("", "")) nota.GravarXML("", "");
}

std::string DataHoraOuVazio(TDateTime dt) {
  // A zero date-time gives an empty text instead of a formatted zero date.
  return dt == 0 ? std::string() : DataHoraFormatada(dt, "dd/mm/yyyy hh:nn:ss");
}

}  // namespace

// ---- gzip ----------------------------------------------------------------------------------

std::string CompactarGzip(std::string_view bytes) {
  // deflateEnd is not yet owned here, so a failed init raises without ending a stream that never
  // started.
  z_stream z{};
  // 15 + 16: a gzip wrapper instead of zlib's.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw EVIZuDFeException("Falha ao compactar os dados");
  }
  // From here the stream is ended on every exit, including the throws below.
  std::unique_ptr<z_stream, decltype(&deflateEnd)> dono(&z, deflateEnd);
  gz_header cabecalho{};
  cabecalho.os = 255;  // unknown system; no name, no time
  deflateSetHeader(&z, &cabecalho);

  std::string saida;
  // The output is sized from deflateBound after the header is set, so one Z_FINISH call can finish
  // the stream. Any other result raises.
  saida.resize(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw EVIZuDFeException("Falha ao compactar os dados");
  // The buffer is cut to the bytes actually produced.
  saida.resize(z.total_out);
  return saida;
}

// ---- Batch services (shared) ---------------------------------------------------------------

TNFeServicoDeLote::TNFeServicoDeLote(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {}

TNFeServicoDeLote::~TNFeServicoDeLote() = default;

// Before a reply arrives, tpAmb and cUF hold the configured values instead of a previous answer's
// values.
void TNFeServicoDeLote::LimparCampos() {
  Fversao.clear();
  FverAplic.clear();
  FxMotivo.clear();
  FcStat = 0;
  FTpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  FcUF = ConfiguracoesNFe().WebServices().UFCodigo();
}

// The batch version is set before the base preparation. The header element is then chosen from it:
// the saved header below 4.00, none from 4.00 on.
void TNFeServicoDeLote::PrepararServico() {
  FVersaoDF = VersaoDoLote(FNotasFiscais, ConfiguracoesNFe());
  TNFeWebService::PrepararServico();
  if (FVersaoDF < ve400) {
    FHeaderElement = FPOldHeaderElement;
  } else {
    FHeaderElement.clear();
  }
}

// When forma holds a value, it replaces the form taken from the notes. The receipt query passes
// FFormaDoLote here. Model and state come from the first note, which may raise on an environment
// mismatch.
void TNFeServicoDeLote::DefinirURLDoLote(TLayOut Autorizacao, TLayOut Antigo, std::optional<TfscTipoEmissao> forma) {
  TfscModeloDF modelo = moNFe;
  int cUF = 0;
  ModeloEEstadoDoLote(FNotasFiscais, ConfiguracoesNFe(), modelo, cUF);
  FcUF = cUF;
  FFormaEmissao = forma ? *forma : FormaEmissaoDoLote(FNotasFiscais, ConfiguracoesNFe());
  double versao = VersaoDFParaNumero(FVersaoDF);
  FTpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  // URL and service version are cleared, so values from a previous call do not survive when the
  // parameters give none.
  FVersaoServico.clear();
  FURL.clear();
  // The owner decides between the authorisation layout and the older one. The parameter lookup
  // then fills URL, service, action and version for that layout.
  FPLayout = NFeOwner()->EhAutorizacao(FVersaoDF, modelo, cUF) ? Autorizacao : Antigo;
  NFeOwner()->LerServicoDeParams(ModeloDFParaNome(modelo), UFDoAutorizador(cUF, FFormaEmissao), FTpAmb,
                                 LayOutParaServico(FPLayout), versao, FURL, FServico, FSoapAction);
  FVersaoServico = VersaoComDuasCasas(versao);
}

// There are three cases. The old layout uses Antigo2. The authorisation layout below 4.00 uses
// Autorizacao3, with the action equal to the service. From 4.00, values from the parameters are
// kept and only empty ones are filled: an empty service becomes prefix + "NFeAutorizacao4", and an
// empty action becomes that service + "/nfeAutorizacaoLote".
void TNFeServicoDeLote::DefinirServicoDoLote(TLayOut Autorizacao, const char* Antigo2, const char* Autorizacao3,
                                             const char* Servico4, const char* Acao4) {
  if (FPLayout != Autorizacao) {
    FServico = PrefixoWsdl() + Antigo2;
    FSoapAction = FServico;
  } else if (FVersaoDF < ve400) {
    FServico = PrefixoWsdl() + Autorizacao3;
    FSoapAction = FServico;
  } else {
    if (FServico.empty()) FServico = PrefixoWsdl() + Servico4;
    if (FSoapAction.empty()) FSoapAction = FServico + Acao4;
  }
}

// ---- Authorisation -----------------------------------------------------------------------

TNFeRecepcao::TNFeRecepcao(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais)
    : TNFeServicoDeLote(AOwner, ANotasFiscais) {
  TNFeRecepcao::Clear();
}

TNFeRecepcao::~TNFeRecepcao() = default;

// The batch and receipt numbers are always returned trimmed, both in messages and in file
// prefixes.
std::string TNFeRecepcao::Lote() const { return Aparar(FLote); }
std::string TNFeRecepcao::Recibo() const { return Aparar(FRecibo); }

// Both reply objects are replaced, so the synchronous and the asynchronous readers start empty.
void TNFeRecepcao::Clear() {
  TNFeWebService::Clear();
  FPStatus = stNFeRecepcao;
  FPLayout = LayNfeRecepcao;
  FArqEnv = "env-lot";
  FArqResp = "rec";
  LimparCampos();
  FRecibo.clear();
  FProtocolo.clear();
  FProtocoloDeOutraChave = false;
  FTMed = 0;
  FdhRecbto = 0;
  FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
  FNFeRetorno = std::make_unique<TretEnvNFe>();
}

// The limit follows the configured model, not the notes. NFC-e forces Sincrono and allows one
// note; NF-e allows 50. With 51 NF-e the call raises before the base preparation runs.
void TNFeRecepcao::PrepararServico() {
  const int quantidade = FNotasFiscais ? FNotasFiscais->Count() : 0;
  if (ConfiguracoesNFe().Geral().ModeloDF() == moNFCe) {
    Sincrono = true;
    if (quantidade > 1) {
      GerarException("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: " +
                     std::to_string(quantidade));
    }
  } else if (quantidade > 50) {
    GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                   std::to_string(quantidade));
  }
  TNFeServicoDeLote::PrepararServico();
}

void TNFeRecepcao::DefinirURL() { DefinirURLDoLote(LayNfeAutorizacao, LayNfeRecepcao); }

void TNFeRecepcao::DefinirServicoEAction() {
  DefinirServicoDoLote(LayNfeAutorizacao, "NfeRecepcao2", "NfeAutorizacao", "NFeAutorizacao4", "/nfeAutorizacaoLote");
  // For zipped sends, the action gets "LoteZip" below 4.00 and "ZIP" from 4.00, and the body moves
  // to nfeDadosMsgZip.
  if (Zipado) {
    FSoapAction += FVersaoDF < ve400 ? "LoteZip" : "ZIP";
    FBodyElement = "nfeDadosMsgZip";
  } else {
    FBodyElement = "nfeDadosMsg";
  }
}

void TNFeRecepcao::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  if (!UsaIntegrador()) return;
  TVIZuIntegrador& integ = *NFeOwner()->Integrador();
  // Clearing drops the versaoDados and cUF that the base set. versaoDados is replaced from the
  // first note, and with no notes no parameters are sent.
  integ.Parametros.clear();
  if (FNotasFiscais && FNotasFiscais->Count() > 0) {
    const TNFe& nfe = FNotasFiscais->Items(0)->NFe();
    integ.Parametros.push_back("versaoDados=" + VersaoComDuasCasas(static_cast<double>(nfe.infNFe.Versao)));
    integ.Parametros.push_back("NumeroNFCe=" + SomenteDigitos(nfe.infNFe.ID));
    integ.Parametros.push_back("DataHoraNFCeGerado=" + DataHoraFormatada(nfe.Ide.dEmi, "yyyymmddhhnnss"));
    integ.Parametros.push_back("ValorNFCe=" + DecimalEmTexto(nfe.Total.ICMSTot.vNF.ToDouble(), "0.00", '.'));
  }
  // The second argument is true only in the homologation environment.
  integ.SetNomeMetodo("NfeAutorizacaoLote12", ConfiguracoesNFe().WebServices().Ambiente == taHomologacao);
}

void TNFeRecepcao::DefinirDadosMsg() {
  std::string sinc;
  // indSinc is left out only for an older-layout NF-e below version 3.10.
  if (FPLayout == LayNfeAutorizacao || ConfiguracoesNFe().Geral().ModeloDF() == moNFCe || FVersaoDF >= ve310) {
    sinc = std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>";
  }

  std::string notas;
  if (FNotasFiscais) {
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
      // Only the NFe element: a declaration or an nfeProc around it stays out.
      const std::string assinado = FNotasFiscais->Items(i)->XMLAssinado();
      // Only the text from "<NFe" through "</NFe>" is kept, with 6 being the closing tag's length.
      // A note lacking either tag is skipped without error.
      const std::size_t inicio = assinado.find("<NFe");
      if (inicio == std::string::npos) continue;
      const std::size_t fim = assinado.find("</NFe>", inicio);
      if (fim == std::string::npos) continue;
      notas.append(assinado, inicio, fim + 6 - inicio);
    }
  }

  FDadosMsg = "<enviNFe xmlns=\"" + NFeOwner()->GetNameSpaceURI() + "\" versao=\"" + FVersaoServico + "\">" +
              "<idLote>" + Lote() + "</idLote>" + sinc + notas + "</enviNFe>";
  // Zipping wraps the message in an XML declaration, then applies gzip and then Base64. The size
  // check below measures this encoded text.
  if (Zipado) {
    FDadosMsg = EncodeBase64(CompactarGzip("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + FDadosMsg));
  }

  // A 600000-byte message fails and is reported as 585 Kbytes, since the integer division drops
  // the remainder.
  const int tamanho = TamanhoTexto(FDadosMsg);
  if (static_cast<std::size_t>(tamanho) > kTamanhoMaximoDadosMsg) {
    GerarException("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " + std::to_string(tamanho / 1024) +
                   " Kbytes");
  }
  // The receipt is cleared before sending, so a failed send leaves no receipt from an earlier
  // batch.
  FRecibo.clear();
}

bool TNFeRecepcao::TratarResposta() {
  ExtrairMensagem({"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult", "nfeResultMsg",
                   "nfeResultMsgZip", "nfeRecepcaoLote2Result"});
  ExigirResposta();

  // A synchronous request on an NF-e layout below 3.10 is still read as an asynchronous batch
  // reply.
  const bool assincrono = !Sincrono || (ConfiguracoesNFe().Geral().ModeloDF() == moNFe && FVersaoDF < ve310);
  if (!assincrono) return TratarRespostaSincrona();

  TretEnvNFe& ret = *FNFeRetorno;
  ret.Leitor.Arquivo = FRetWS;
  // A result element without a readable answer says nothing of the batch.
  if (!ret.LerXml() || ret.cStat == 0) RecusarRespostaIlegivel();
  Fversao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FxMotivo = ret.xMotivo;
  FdhRecbto = ret.infRec.dhRecbto;
  FTMed = ret.infRec.tMed;
  FcUF = ret.cUF;
  FMsg = FxMotivo;
  FRecibo = ret.infRec.nRec;
  // Only 103 counts as success. The receipt read here is what the follow-up query asks about.
  return FcStat == 103;
}

bool TNFeRecepcao::TratarRespostaSincrona() {
  // Read as a protocol-query reply, which holds the same fields.
  std::string texto = FRetWS;
  const std::string minusculo = MinusculasASCII(texto);
  auto trocar = [&](std::string_view de) {
    std::string r;
    std::size_t pos = 0;
    // Matches are searched in a lowercase copy and copied from the original text. ASCII
    // lowercasing keeps the positions aligned, and the match is case-insensitive.
    for (std::size_t p = minusculo.find(MinusculasASCII(de)); p != std::string::npos;
         p = minusculo.find(MinusculasASCII(de), p + de.size())) {
      r.append(texto, pos, p - pos).append("retConsSitNFe");
      pos = p + de.size();
    }
    r.append(texto, pos);
    texto = std::move(r);
  };
  if (minusculo.find("retenvinfe") != std::string::npos) {
    trocar("retEnviNFe");
  } else if (minusculo.find("retconsrecinfe") != std::string::npos) {
    trocar("retConsReciNFe");
  }

  TRetConsSitNFe& ret = *FNFeRetornoSincrono;
  ret.Leitor.Arquivo = std::move(texto);
  if (!ret.LerXml() || ret.cStat == 0) RecusarRespostaIlegivel();
  const TProcNFe& prot = ret.protNFe;
  Fversao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FRecibo = ret.nRec;
  FcUF = ret.cUF;
  // The protocol's status and reason win when present. Otherwise the batch's status and reason are
  // used.
  FcStat = prot.cStat > 0 ? prot.cStat : ret.cStat;
  FxMotivo = !prot.xMotivo.empty() ? prot.xMotivo : ret.xMotivo;
  FMsg = FxMotivo;

  NotaFiscal* nota = NotaDaChave(FNotasFiscais, prot.chNFe);
  // A processed batch whose protocol is another document's says nothing of
  // ours, which the authority did take.
  if (ret.cStat == 104 && nota == nullptr && FNotasFiscais != nullptr && FNotasFiscais->Count() > 0) {
    FProtocoloDeOutraChave = true;
    FMsg = "Protocolo recebido para outra chave (" + SomenteDigitos(prot.chNFe) + "), nenhuma NF-e do lote " + Lote() +
           " o recebeu";
    return false;
  }
  // An unprocessed batch or protocol returns false, with FMsg holding the reason.
  if (ret.cStat != 104 || !TVIZuNFe::CstatProcessado(prot.cStat)) return false;
  FProtocolo = prot.nProt;
  // With no matching note, the protocol number is still kept and the result is true.
  if (nota == nullptr) return true;
  // The reply's environment and application version, the rest the
  // protocol's.
  TProtDFeCollectionItem item;
  item.tpAmb = ret.tpAmb;
  item.verAplic = ret.verAplic;
  item.chDFe = prot.chNFe;
  item.dhRecbto = prot.dhRecbto;
  item.dhRecbtoFuso = prot.dhRecbtoFuso;
  item.nProt = prot.nProt;
  item.digVal = prot.digVal;
  item.cStat = prot.cStat;
  item.xMotivo = prot.xMotivo;
  item.cMsg = prot.cMsg;
  item.xMsg = prot.xMsg;
  // A digest mismatch raises here, before the authorised document is built or saved.
  AplicarNaNota(ConfiguracoesNFe(), *nota, item);
  GravarDocumentoAutorizado(*NFeOwner(), *nota, ret.XMLprotNFe, FVersaoServico);
  return true;
}

std::string TNFeRecepcao::TextoDeLog() {
  const std::string fim = " \r\n";
  // In the synchronous case, the log uses the protocol's status and the synchronous reply's key
  // and receipt date.
  if (Sincrono) {
    const TRetConsSitNFe& ret = *FNFeRetornoSincrono;
    return "Versão Layout: " + ret.versao + fim + "Ambiente: " + TipoAmbienteParaTexto(ret.tpAmb) + fim +
           "Versão Aplicativo: " + ret.verAplic + fim + "Status Código: " + std::to_string(ret.protNFe.cStat) + fim +
           "Status Descrição: " + ret.protNFe.xMotivo + fim + "UF: " + CodigoUFParaSiglaUF(ret.cUF) + fim +
           "dhRecbto: " + DataHoraFormatada(ret.dhRecbto, "dd/mm/yyyy hh:nn:ss") + fim + "chNFe: " + ret.chNfe + fim;
  }
  const TretEnvNFe& ret = *FNFeRetorno;
  return "Versão Layout: " + ret.versao + fim + "Ambiente: " + TipoAmbienteParaTexto(ret.tpAmb) + fim +
         "Versão Aplicativo: " + ret.verAplic + fim + "Status Código: " + std::to_string(ret.cStat) + fim +
         "Status Descrição: " + ret.xMotivo + fim + "UF: " + CodigoUFParaSiglaUF(ret.cUF) + fim +
         "Recibo: " + ret.infRec.nRec + fim + "Recebimento: " + DataHoraOuVazio(ret.infRec.dhRecbto) + fim +
         "Tempo Médio: " + std::to_string(ret.infRec.tMed) + fim;
}

// The prefix is the batch number when the send is asynchronous. When synchronous, it is the
// receipt if one came back, else the batch. That choice also sets the reply file's suffix to
// "pro-rec" or "pro-lot".
std::string TNFeRecepcao::PrefixoArquivo() {
  if (!Sincrono) return Lote();
  if (!Recibo().empty()) {
    FArqResp = "pro-rec";
    return Recibo();
  }
  FArqResp = "pro-lot";
  return Lote();
}

// ---- Receipt query (shared) ----------------------------------------------------------------

TNFeConsultaRecibo::TNFeConsultaRecibo(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais)
    : TNFeServicoDeLote(AOwner, ANotasFiscais), FNFeRetorno(std::make_unique<TRetConsReciDFe>("NFe")) {}

TNFeConsultaRecibo::~TNFeConsultaRecibo() = default;

std::string TNFeConsultaRecibo::Recibo() const { return Aparar(FRecibo); }

// This is the reset shared by both receipt services. The reply object is not replaced here; each
// subclass's Clear does that.
void TNFeConsultaRecibo::LimparConsulta(TStatusVIZuNFe status) {
  TNFeWebService::Clear();
  FPStatus = status;
  FPLayout = LayNfeRetRecepcao;
  FArqEnv = "ped-rec";
  FArqResp = "pro-rec";
  LimparCampos();
  FxMsg.clear();
  FcMsg = 0;
}

std::string TNFeConsultaRecibo::LinhasDoLog() const {
  const std::string fim = " \r\n";
  const TRetConsReciDFe& ret = *FNFeRetorno;
  return "Versão Layout: " + ret.versao + fim + "Ambiente: " + TipoAmbienteParaTexto(ret.tpAmb) + fim +
         "Versão Aplicativo: " + ret.verAplic + fim + "Recibo: " + ret.nRec + fim +
         "Status Código: " + std::to_string(ret.cStat) + fim + "Status Descrição: " + ret.xMotivo + fim +
         "UF: " + CodigoUFParaSiglaUF(ret.cUF) + fim;
}

// FFormaDoLote, when set, replaces the notes' forms in choosing the service.
void TNFeConsultaRecibo::DefinirURL() { DefinirURLDoLote(LayNfeRetAutorizacao, LayNfeRetRecepcao, FFormaDoLote); }

void TNFeConsultaRecibo::DefinirServicoEAction() {
  DefinirServicoDoLote(LayNfeRetAutorizacao, "NfeRetRecepcao2", "NfeRetAutorizacao", "NFeRetAutorizacao4",
                       "/nfeRetAutorizacaoLote");
}

void TNFeConsultaRecibo::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  if (!UsaIntegrador()) return;
  TVIZuIntegrador& integ = *NFeOwner()->Integrador();
  integ.Parametros.clear();
  // The data version sent to the integrator is the configured one, not the notes' version.
  integ.Parametros.push_back("versaoDados=" + VersaoComDuasCasas(VersaoDFParaNumero(ConfiguracoesNFe().Geral().VersaoDF)));
  integ.SetNomeMetodo("NfeRetAutorizacaoLote12", ConfiguracoesNFe().WebServices().Ambiente == taHomologacao);
}

void TNFeConsultaRecibo::DefinirDadosMsg() {
  TConsReciDFe cons(FVersaoServico, "xmlns=\"" + NFeOwner()->GetNameSpaceURI() + "\"", "NFe");
  // FTpAmb holds the configured environment, set by DefinirURLDoLote before this step. The receipt
  // is sent trimmed.
  cons.tpAmb = FTpAmb;
  cons.nRec = Recibo();
  AplicarOpcoesGerador(cons.Gerador);
  cons.GerarXML();
  FDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

void TNFeConsultaRecibo::LerResposta() {
  ExtrairMensagem({"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
  ExigirResposta();
  TRetConsReciDFe& ret = *FNFeRetorno;
  ret.Leitor.Arquivo = FRetWS;
  // A reply that does not parse, or that has status 0, goes to RecusarRespostaIlegivel before any
  // field is copied.
  if (!ret.LerXML() || ret.cStat == 0) RecusarRespostaIlegivel();
  Fversao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FcUF = ret.cUF;
  FxMotivo = ret.xMotivo;
  FMsg = FxMotivo;
  FcMsg = ret.cMsg;
  FxMsg = ret.xMsg;
}

// ---- Receipt follow-up ---------------------------------------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais)
    : TNFeConsultaRecibo(AOwner, ANotasFiscais) {
  TNFeRetRecepcao::Clear();
}

// Before the reply object is replaced, each loaded note whose key appears in the previous answer
// loses the protocol fields that AplicarNaNota set, except tpAmb.
void TNFeRetRecepcao::Clear() {
  LimparConsulta(stNFeRetRecepcao);
  // The protocol data the last answer put into notes still loaded goes
  // with it.
  if (FNFeRetorno) {
    const TProtDFeCollection& prots = FNFeRetorno->ProtDFe;
    for (int i = 0; i < prots.Count(); ++i) {
      const std::string chave = SomenteDigitos(prots.GetItem(i)->chDFe);
      if (FNotasFiscais == nullptr) break;
      for (int j = 0; j < FNotasFiscais->Count(); ++j) {
        NotaFiscal* nota = FNotasFiscais->Items(j);
        if (nota->NumID() != chave) continue;
        TProcNFe& proc = nota->NFe().procNFe;
        proc.verAplic.clear();
        proc.chNFe.clear();
        proc.dhRecbto = 0;
        proc.dhRecbtoFuso.clear();
        proc.nProt.clear();
        proc.digVal.clear();
        proc.cStat = 0;
        proc.xMotivo.clear();
        proc.cMsg = 0;
        proc.xMsg.clear();
      }
    }
  }
  FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

bool TNFeRetRecepcao::Executar() {
  NFeOwner()->SetStatus(stNFeRetRecepcao);
  FNotasSemProtocolo.clear();
  const TWebServicesConf& ws = ConfiguracoesNFe().WebServices();
  using Ms = std::chrono::milliseconds;
  // The retry interval is at least 1000 ms. The authority's average time (tMed, in seconds)
  // becomes a floor for every wait, capped at the whole polling budget. With AguardarConsultaRet
  // 5000, Tentativas 5, IntervaloTentativas 3000 and tMed 10, the limit is 20000 and every wait is
  // at least 10000 ms.
  const std::int64_t intervalo = std::max<std::int64_t>(ws.IntervaloTentativas(), 1000);
  // The authority's time, within what the settings allow the whole polling.
  const std::int64_t limite = std::int64_t{ws.AguardarConsultaRet} + std::int64_t{ws.Tentativas()} * intervalo;
  const std::int64_t tMed = std::min<std::int64_t>(std::int64_t{std::max(FTMed, 0)} * 1000, limite);
  auto aguardar = [&](std::int64_t ms) { NFeOwner()->Aguardar(Ms(std::max(ms, tMed))); };
  try {
    aguardar(ws.AguardarConsultaRet);
    int seguidas = 0;  // temporary failures in a row
    for (int repeticoes = 0;; ++repeticoes) {
      // A query whose exchange failed, whose reply cannot be read or that
      // got a temporary answer is asked again, after a back-off; past the
      // last attempt its failure goes on (or, taken by the log handler, the
      // false result).
      bool emProcessamento = false;
      std::exception_ptr falha;
      try {
        // The template's result is true for status 105. Only exchange failures and unreadable
        // replies are caught; any other exception leaves at once.
        emProcessamento = TDFeWebService::Executar();
      } catch (const EVIZuDFeException&) {
        if (!FalhaNoTransporte() && !RespostaIlegivel()) throw;
        falha = std::current_exception();
      }
      const bool temporaria =
          FalhaNoTransporte() || RespostaIlegivel() || FcStat == 106 || TVIZuNFe::CstatTemporario(FcStat);
      // The loop runs at most Tentativas + 1 times. It stops on a final answer or on the last
      // attempt, and a stored failure is re-raised only then.
      if (!(emProcessamento || temporaria) || repeticoes >= ws.Tentativas()) {
        if (falha) std::rethrow_exception(falha);
        break;
      }
      if (temporaria) {
        // Temporary failures in a row double the wait up to four times the interval: 3000, 6000,
        // 12000, 12000, each raised to the tMed floor. A 105 answer waits the plain interval and
        // resets the count.
        aguardar(intervalo << std::min(seguidas, 2));
        ++seguidas;
      } else {
        aguardar(intervalo);
        seguidas = 0;
      }
    }
  } catch (...) {
    // The owner returns to idle whether polling ends normally or by an exception.
    NFeOwner()->SetStatus(stIdle);
    throw;
  }
  NFeOwner()->SetStatus(stIdle);
  // Protocols are applied only after a 104 answer; any other final status gives false.
  return FcStat == 104 ? AplicarProtocolos() : false;
}

bool TNFeRetRecepcao::TratarResposta() {
  LerResposta();
  // True, meaning status 105, is what makes Executar ask again.
  return FcStat == 105;
}

// This runs at the end of each template pass and restores the saved SSL type and header element.
void TNFeRetRecepcao::EncerrarServico() {
  NFeOwner()->SSL().SSLType = FPOldSSLType;
  FHeaderElement = FPOldHeaderElement;
}

bool TNFeRetRecepcao::AplicarProtocolos() {
  const TProtDFeCollection& prots = FNFeRetorno->ProtDFe;
  if (prots.Count() > 0) {
    FMsg = prots.GetItem(0)->xMotivo;
    FxMotivo = FMsg;
  }

  // Protocols with no matching loaded note are ignored. Every matched note gets the protocol's
  // data, but only processed ones are saved as authorised documents.
  for (int i = 0; i < prots.Count(); ++i) {
    const TProtDFeCollectionItem& prot = *prots.GetItem(i);
    NotaFiscal* nota = NotaDaChave(FNotasFiscais, prot.chDFe);
    if (nota == nullptr) continue;
    AplicarNaNota(ConfiguracoesNFe(), *nota, prot);
    if (!TVIZuNFe::CstatProcessado(prot.cStat)) continue;
    GravarDocumentoAutorizado(*NFeOwner(), *nota, prot.XMLprotDFe, FVersaoServico);
  }

  bool algumaConfirmada = false;
  std::string naoConfirmadas;
  if (FNotasFiscais) {
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
      const NotaFiscal& nota = *FNotasFiscais->Items(i);
      // A note that no protocol reached keeps status 0 and is listed in FNotasSemProtocolo, which
      // Executar emptied before polling.
      if (nota.cStat() == 0) FNotasSemProtocolo.push_back(nota.NumID());
      if (nota.Confirmada()) {
        algumaConfirmada = true;
      } else {
        // Each unconfirmed note adds "nNF->cStat-Msg". For example, note 12 with no protocol gives
        // "12->0-…".
        naoConfirmadas += std::to_string(nota.NFe().Ide.nNF) + "->" + std::to_string(nota.cStat()) + "-" +
                          nota.Msg() + "\r\n";
      }
    }
  }
  if (!naoConfirmadas.empty()) FMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;

  if (prots.Count() > 0) {
    FChaveNFe = prots.GetItem(0)->chDFe;
    FProtocolo = prots.GetItem(0)->nProt;
    FcStat = prots.GetItem(0)->cStat;
  }
  // The result is true when at least one note is confirmed, even if others are not. FMsg then
  // lists the others.
  return algumaConfirmada;
}

std::string TNFeRetRecepcao::TextoDeLog() {
  const TRetConsReciDFe& ret = *FNFeRetorno;
  return LinhasDoLog() + "cMsg: " + std::to_string(ret.cMsg) + " \r\n" + "xMsg: " + ret.xMsg + " \r\n";
}

std::string TNFeRetRecepcao::PrefixoArquivo() { return Recibo(); }

// ---- Stand-alone receipt query --------------------------------------------------------------

TNFeRecibo::TNFeRecibo(TVIZuNFe* AOwner, TNotasFiscais* ANotasFiscais) : TNFeConsultaRecibo(AOwner, ANotasFiscais) {
  TNFeRecibo::Clear();
}

void TNFeRecibo::Clear() {
  LimparConsulta(stNFeRecibo);
  FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

bool TNFeRecibo::TratarResposta() {
  LerResposta();
  // Only status 104 counts as success. Protocols are not applied here; AplicarProtocolos does that
  // on request.
  return FcStat == 104;
}

std::string TNFeRecibo::TextoDeLog() { return LinhasDoLog(); }

// The return value counts the notes a protocol was applied to, processed or not, and only
// processed ones are saved. It is 0 without a 104 answer or without notes. A digest mismatch
// raises after earlier notes in the loop have already been updated.
int TNFeRecibo::AplicarProtocolos() {
  if (FcStat != 104 || FNotasFiscais == nullptr) return 0;
  int aplicados = 0;
  const TProtDFeCollection& prots = FNFeRetorno->ProtDFe;
  for (int i = 0; i < prots.Count(); ++i) {
    const TProtDFeCollectionItem& prot = *prots.GetItem(i);
    NotaFiscal* nota = NotaDaChave(FNotasFiscais, prot.chDFe);
    if (nota == nullptr) continue;
    AplicarNaNota(ConfiguracoesNFe(), *nota, prot);
    ++aplicados;
    if (TVIZuNFe::CstatProcessado(prot.cStat))
      GravarDocumentoAutorizado(*NFeOwner(), *nota, prot.XMLprotDFe, FVersaoServico);
  }
  return aplicados;
}

}  // namespace vizu
