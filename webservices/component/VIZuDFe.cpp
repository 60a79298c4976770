// Base of the fiscal-document components: creation with the configuration
// and the security facade, the log and exception funnel, whole-file saving,
// the service-address lookups (versions, fallback key, "Usar" chains with
// the circular check, WSDL and SOAP-action sections) and the schema search.
#include "webservices/component/VIZuDFe.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/tables/VIZuSocket.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "webservices/integrator/VIZuIntegrador.h"
#include "webservices/mail/VIZuMail.h"

namespace vizu {

namespace fs = std::filesystem;

namespace {

std::string EntreAspas(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Writes the bytes to a temporary file beside the target and renames it over
// the target, so a reader never sees half a file and a failed write leaves
// the previous file as it was.
void GravarArquivoInteiro(const fs::path& destino, std::string_view conteudo) {
  // Builds the temporary name from the target, the process id and a hash of the calling thread's
  // id. Two processes or two threads saving the same target at once therefore write to different
  // temporaries, e.g. "nota.xml.tmp4120-<hash>".
  fs::path temporario = destino;
  temporario += ".tmp" + std::to_string(::getpid()) + "-" +
                std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    // trunc empties any leftover temporary of the same name. binary writes the bytes exactly, with
    // no newline translation.
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    // Nothing has been written at this point, so the target is still untouched.
    if (!f) throw EVIZuDFeException("Não foi possível criar o arquivo: " + temporario.string());
    f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
    // Flushing before the state test makes a failed buffered write show up here instead of being
    // lost when the stream closes at the end of the block.
    f.flush();
    if (!f) {
      f.close();
      std::error_code ec;
      // The error_code overload keeps a failed cleanup from replacing the write error that is
      // thrown next.
      fs::remove(temporario, ec);
      throw EVIZuDFeException("Não foi possível gravar o arquivo: " + destino.string());
    }
  }
  std::error_code ec;
  // std::filesystem::rename replaces an existing target file, so the target passes from its old
  // content to the new content in one step.
  fs::rename(temporario, destino, ec);
  // The temporary is removed on failure, and the message adds the system's reason, ec.message().
  if (ec) {
    std::error_code ec2;
    fs::remove(temporario, ec2);
    throw EVIZuDFeException("Não foi possível gravar o arquivo: " + destino.string() + " (" + ec.message() + ")");
  }
}

}  // namespace

// std::to_chars ignores the locale, so the separator is always "." (4.0 gives "4.00", 3.1 gives
// "3.10"). These strings are compared with the keys of the service table and with schema file
// names.
std::string VersaoComDuasCasas(double versao) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, versao, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

// Components without a configuration tree of their own get the plain TConfiguracoes.
TVIZuDFe::TVIZuDFe(TVIZuComponent* AOwner) : TVIZuComponent(AOwner) {
  Inicializar([](TVIZuDFe& dono) { return std::make_unique<TConfiguracoes>(&dono); });
}

// Document components pass a factory here that builds their own configuration type.
TVIZuDFe::TVIZuDFe(TVIZuComponent* AOwner, const TFabricaConfiguracoes& criarConfiguracoes)
    : TVIZuComponent(AOwner) {
  Inicializar(criarConfiguracoes);
}

TVIZuDFe::~TVIZuDFe() = default;

void TVIZuDFe::Inicializar(const TFabricaConfiguracoes& criarConfiguracoes) {
  // The facade first: the configuration's setters forward to it.
  FSSL = std::make_unique<TDFeSSL>();
  // The factory receives this component as owner. It runs after FSSL exists, so the
  // configuration's setters find the facade.
  FConfiguracoes = criarConfiguracoes(*this);
  TConfiguracoes& c = *FConfiguracoes;
  // Copies the configuration's current certificate, proxy, timeout and library settings into the
  // facade, so the facade starts out matching the configuration.
  FSSL->SetURLPFX(c.Certificados().URLPFX());
  FSSL->SetArquivoPFX(c.Certificados().ArquivoPFX());
  FSSL->SetDadosPFX(c.Certificados().DadosPFX());
  // This runs inside the base constructor, so the virtual GetNameSpaceURI resolves to TVIZuDFe's
  // version here, not to a derived override.
  FSSL->NameSpaceURI = GetNameSpaceURI();
  FSSL->SetNumeroSerie(c.Certificados().NumeroSerie());
  FSSL->SetSenha(c.Certificados().Senha());
  FSSL->ProxyHost = c.WebServices().ProxyHost();
  FSSL->ProxyPass = c.WebServices().ProxyPass();
  FSSL->ProxyPort = c.WebServices().ProxyPort();
  FSSL->ProxyUser = c.WebServices().ProxyUser();
  FSSL->TimeOut = c.WebServices().TimeOut();
  FSSL->TimeOutPorThread = c.WebServices().TimeOutPorThread();
  FSSL->SetSSLCryptLib(c.Geral().SSLCryptLib());
  FSSL->SetSSLHttpLib(c.Geral().SSLHttpLib());
  FSSL->SetSSLXmlSignLib(c.Geral().SSLXmlSignLib());
}

void TVIZuDFe::Aguardar(std::chrono::milliseconds tempo) const {
  // An empty Dormir falls back to a real sleep. Tests set Dormir so that waits between service
  // calls do not stop the test.
  if (Dormir) {
    Dormir(tempo);
  } else {
    std::this_thread::sleep_for(tempo);
  }
}

// ---- Log and failures ----------------------------------------------------------------------

void TVIZuDFe::FazerLog(const std::string& Msg, bool& Tratado) {
  // Tratado is reset first, so an empty message, or one with no handler, always reports "not
  // handled".
  Tratado = false;
  if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

void TVIZuDFe::GerarException(const std::string& Msg, const std::exception* E) {
  // The text is Msg, plus CR LF and the inner message when E is given. For example, "Erro ao
  // salvar." with "disk full" becomes "Erro ao salvar.\r\ndisk full". The log line gets the "ERRO:
  // " prefix, but the exception does not.
  std::string texto = Msg;
  if (E) texto += "\r\n" + std::string(E->what());
  bool tratado = false;
  FazerLog("ERRO: " + texto, tratado);
  if (!tratado) throw EVIZuDFeException(texto);
}

// ---- Saving --------------------------------------------------------------------------------

// The name's folder, else aPath, else PathSalvar; "<-><->" removed; the
// UTF-8 declaration put in front unless the text declares UTF-8 (texts are
// UTF-8 already and are not encoded again); folders created; the file
// replaced whole. A failure is reported as "Erro ao salvar." and the reason.
// ---- Linked components -----------------------------------------------------------------

void TVIZuDFe::SetMAIL(TVIZuMail* AValue) {
  // Setting the same pointer again does nothing. This avoids dropping and re-adding the free
  // notification.
  if (AValue == FMAIL) return;
  // Unregisters from the previous mail component so its destruction no longer reaches this one.
  if (FMAIL) RemoveFreeNotification(FMAIL);
  FMAIL = AValue;
  // Registers for the new component's removal, so Notification can clear FMAIL before the pointer
  // dangles.
  if (AValue) FreeNotification(AValue);
}

void TVIZuDFe::SetIntegrador(TVIZuIntegrador* AValue) {
  if (AValue == FIntegrador) return;
  if (FIntegrador) RemoveFreeNotification(FIntegrador);
  FIntegrador = AValue;
  if (AValue) FreeNotification(AValue);
}

void TVIZuDFe::Notification(TVIZuComponent* AComponent, TOperation Operation) {
  // The base handling runs first. Only removal of a non-null component matters here.
  TVIZuComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove || !AComponent) return;
  // The component is already half destroyed: only its address is compared.
  if (FMAIL && AComponent == static_cast<TVIZuComponent*>(FMAIL)) FMAIL = nullptr;
  if (FIntegrador && AComponent == static_cast<TVIZuComponent*>(FIntegrador)) FIntegrador = nullptr;
}

void TVIZuDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const ListaDeTextos* sMensagem,
                           const ListaDeTextos* sCC, const ListaDeTextos* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const ListaDeTextos* sReplyTo, const ListaDeTextos* sBCC) {
  // Raises before touching anything, so no message is built or sent.
  if (!FMAIL) throw EVIZuDFeException("Componente VIZuMail não associado");
  TVIZuMail& mail = *FMAIL;
  // The mail component is reused, so addresses, body and attachments left from an earlier send are
  // cleared before the new message is built.
  mail.Clear();
  mail.AddAddress(sPara);
  mail.Subject = sAssunto;
  if (sMensagem) {
    mail.Body = *sMensagem;
    // The plain-text part joins the lines, strips the markup and splits the result into lines
    // again.
    mail.AltBody = LinhasDoTexto(RetirarMarcacoes(TextoDasLinhas(*sMensagem)));
  }
  mail.ClearAttachments();
  // The stream becomes an attachment named NomeArq. The files in Anexos are then added by path.
  if (StreamNFe) mail.AddAttachment(StreamNFe, NomeArq, adAttachment);
  if (Anexos) {
    for (const std::string& f : *Anexos) mail.AddAttachment(f);
  }
  if (sCC) {
    for (const std::string& e : *sCC) mail.AddCC(e);
  }
  if (sBCC) {
    for (const std::string& e : *sBCC) mail.AddBCC(e);
  }
  if (sReplyTo) {
    for (const std::string& e : *sReplyTo) mail.AddReplyTo(e);
  }
  mail.Send();
}

bool TVIZuDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                      bool ConteudoEhUTF8) {
  (void)ConteudoEhUTF8;
  // Every failure in the block, including folder creation and the file write, goes through
  // GerarException. False is returned only when the log handler took the failure. Otherwise the
  // exception propagates.
  try {
    const fs::path nome(NomeArquivo);
    // A name without a file part (such as "dir/") is refused before any folder is chosen.
    const std::string parteNome = nome.filename().string();
    if (parteNome.empty()) throw EVIZuDFeException("Nome de arquivo não informado");
    // Folder precedence: "nfe/123.xml" is saved in "nfe". A bare "123.xml" goes to aPath, and to
    // PathSalvar when aPath is empty.
    std::string pasta = nome.parent_path().string();
    if (pasta.empty()) pasta = aPath;
    if (pasta.empty()) pasta = Configuracoes().Arquivos().PathSalvar();
    pasta = Aparar(pasta);
    // The folder always ends in "/" before the file name is joined to it.
    if (pasta.empty() || pasta.back() != '/') pasta += '/';

    std::string conteudo = SubstituirTodas(ConteudoXML, "<-><->", "");
    // Only XML gets the declaration: a TXT rendering is saved as it is.
    const std::size_t primeiro = conteudo.find_first_not_of(" \t\r\n");
    // The first non-blank character decides whether the content is XML. A leading '<' means XML
    // and gets the UTF-8 declaration.
    if (primeiro != std::string::npos && conteudo[primeiro] == '<') conteudo = XmlEmUTF8ComDeclaracao(conteudo);

    // Does nothing when the folder already exists. A failure throws std::filesystem_error, which
    // the catch below reports.
    fs::create_directories(pasta);
    GravarArquivoInteiro(fs::path(pasta) / parteNome, conteudo);
    return true;
  } catch (const std::exception& e) {
    GerarException("Erro ao salvar.", &e);
    return false;
  }
}

// ---- Service-address table -------------------------------------------------------------------

void TVIZuDFe::CarregarIniServicos(bool UmaVez) {
  // With UmaVez the table is loaded once per component. Passing false rebuilds it from the
  // configuration's Params.
  if (UmaVez && FIniParamsCarregado) return;
  TWebServicesConf& ws = Configuracoes().WebServices();
  // The resource is read only when Params holds nothing yet.
  if (ws.Params().empty()) ws.LerParams();
  FIniParams.SetStrings(ws.Params());
  FIniParamsCarregado = true;
}

void TVIZuDFe::LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                       double& Versao, std::string& URL) {
  // URL starts empty. When the section is missing, the method returns with URL empty and Versao as
  // given.
  URL.clear();
  CarregarIniServicos(true);
  if (!FIniParams.SectionExists(NomeSessao)) return;

  // Keys are matched in upper case as "<SERVICE>_<version>". For example, "NFeAutorizacao" at 4.0
  // first tries "NFEAUTORIZACAO_4.00".
  const std::string base = MaiusculasASCII(NomeServico + "_");
  const std::string exata = base + VersaoComDuasCasas(Versao);
  std::string valor = FIniParams.ReadString(NomeSessao, exata, "");
  if (!valor.empty()) {
    URL = valor;
    return;
  }

  double achada = 0;
  std::string chaveAchada;
  for (const std::string& chave : FIniParams.ReadSection(NomeSessao)) {
    const std::string k = MaiusculasASCII(chave);
    if (!ComecaCom(k, base)) continue;
    // A suffix that does not parse counts as 0 and is never chosen.
    const double v = DecimalDeTextoOuPadrao(std::string_view(k).substr(base.size()), 0);
    // Picks the highest version not above the one asked for. With keys _3.10 and _5.00 and Versao
    // 4.0, this gives 3.10, and Versao becomes 3.10.
    if (v > achada && v <= Versao) {
      achada = v;
      chaveAchada = chave;
    }
  }
  Versao = achada;
  // When no versioned key fits, Versao becomes 0 and the key without a version suffix (the service
  // name alone) is read.
  URL = achada > 0 ? FIniParams.ReadString(NomeSessao, chaveAchada, "")
                   : FIniParams.ReadString(NomeSessao, NomeServico, "");
}

void TVIZuDFe::LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                           std::string& Servico) {
  LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TVIZuDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TfscTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                                  std::string& URL, std::string& Servico, std::string& SoapAction) {
  if (ModeloDFe.empty()) throw EVIZuDFeException("ModeloDFe não pode ser vazio");
  if (UF.empty()) throw EVIZuDFeException("UF não pode ser vazia");
  CarregarIniServicos(true);

  const std::string recurso = Configuracoes().WebServices().ResourceName;
  // The section name is model, UF and environment letter, e.g. "NFe_SP_P" for production and
  // "NFe_SP_H" otherwise.
  std::string sessao = ModeloDFe + "_" + UF + "_" + (TipoAmbiente == taProducao ? "P" : "H");
  double versaoTrabalho = Versao;

  // The address, and the WSDL namespace and SOAP action of the sections
  // that this section names, at the version asked.
  auto lerSessao = [&] {
    // Each section, redirected ones included, is searched at the version the caller asked for. The
    // WSDL and SOAP-action sections use the version found for the URL.
    versaoTrabalho = Versao;
    LerServicoChaveDeParams(sessao, NomeServico, versaoTrabalho, URL);
    double v = versaoTrabalho;
    LerDeParams(FIniParams.ReadString(sessao, "WSDL", ""), NomeServico, v, Servico);
    v = versaoTrabalho;
    LerDeParams(FIniParams.ReadString(sessao, "SoapAction", ""), NomeServico, v, SoapAction);
  };
  lerSessao();

  ListaDeTextos visitadas;
  // Follows the "Usar" redirects until a section yields a URL. The visited names, compared without
  // case, stop a chain that returns to an earlier section.
  while (URL.empty()) {
    for (const std::string& s : visitadas) {
      if (IgualSemCaixa(s, sessao)) {
        throw EVIZuDFeException("Redirecionamento circular detectado: Sessão " + EntreAspas(sessao) +
                                " no arquivo " + EntreAspas(recurso));
      }
    }
    visitadas.push_back(sessao);
    if (!FIniParams.SectionExists(sessao)) {
      throw EVIZuDFeException("Sessão " + EntreAspas(sessao) + ", não encontrada no arquivo " +
                              EntreAspas(recurso));
    }
    // A section that has neither a URL for the service nor a "Usar" key ends the lookup with an
    // error naming the service.
    const std::string usar = FIniParams.ReadString(sessao, "Usar", "");
    if (usar.empty()) {
      throw EVIZuDFeException("URL para o serviço " + EntreAspas(NomeServico) + " não encontrada na sessão " +
                              EntreAspas(sessao) + " no arquivo " + EntreAspas(recurso));
    }
    sessao = usar;
    lerSessao();
  }

  // A schema file of the service settles the version when there is one.
  const std::string schema = NomeSchemaDoServico(NomeServico);
  // When the service has a schema file, the version of the file found overrides the table's
  // version, provided a file was found.
  if (!schema.empty()) {
    double v = Versao;
    LocalizarSchema(schema, v);
    if (v > 0) versaoTrabalho = v;
  }
  // Versao changes only to a positive result. If the URL came from the unversioned key and no
  // schema settled the version, the caller's version stays.
  if (versaoTrabalho > 0) Versao = versaoTrabalho;
}

void TVIZuDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TfscTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                                  std::string& URL) {
  std::string servico, soapAction;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TVIZuDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TfscTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase) {
  std::string url;
  // Versao is passed by reference, so VersaoBase returns as the version the lookup settled on.
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return VersaoBase;
}

std::string TVIZuDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TfscTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase) {
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return url;
}

// ---- Schemas ---------------------------------------------------------------------------------

std::string TVIZuDFe::NomeSchemaDoServico(const std::string&) const { return ""; }

std::string TVIZuDFe::VersaoDoNomeSchema(const std::string& NomeArquivo) const {
  // The "_v" search is case-sensitive, while ".xsd" is found without case. "nfe_v4.00.xsd" gives
  // "4.00". A name without ".xsd" gives everything after "_v".
  const std::size_t i = NomeArquivo.find(kSeparadorVersaoSchema);
  if (i == std::string::npos) return "";
  const std::size_t inicio = i + kSeparadorVersaoSchema.size();
  const std::size_t fim = MinusculasASCII(NomeArquivo).find(".xsd", inicio);
  return NomeArquivo.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

std::string TVIZuDFe::VersaoSchemaParaTexto(double Versao) const {
  // A version of 0 or below gives an empty text.
  return Versao > 0 ? VersaoComDuasCasas(Versao) : "";
}

double TVIZuDFe::TextoParaVersaoSchema(const std::string& Texto) const {
  return DecimalDeTextoOuPadrao(Texto, 0);
}

std::string TVIZuDFe::LocalizarSchema(const std::string& Nome, double& Versao) {
  if (Nome.empty()) return "";
  double achada = 0;
  std::string resultado;

  const std::string pasta = Configuracoes().Arquivos().PathSchemas();
  // The folder listing is cached per schema folder and is read again only when the folder setting
  // changes or the list is empty.
  if (pasta != FPathSchemas) {
    FListaDeSchemas.clear();
    FPathSchemas = pasta;
  }
  if (FListaDeSchemas.empty()) {
    std::error_code ec;
    // The error_code iteration does not throw. A missing or unreadable folder leaves the list
    // empty, which raises the error below.
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
      const std::string n = it->path().filename().string();
      if (TerminaCom(MinusculasASCII(n), ".xsd")) FListaDeSchemas.push_back(n);
    }
    // Sorting ignores case, like every name comparison made against the list.
    std::sort(FListaDeSchemas.begin(), FListaDeSchemas.end(),
              [](const std::string& a, const std::string& b) { return MinusculasASCII(a) < MinusculasASCII(b); });
    if (FListaDeSchemas.empty()) {
      throw EVIZuDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
    }
  }

  // Versao 0 asks for the unversioned file, e.g. "nfe.xsd". Otherwise the name is "nfe_v4.00.xsd".
  const std::string candidato =
      Versao != 0 ? Nome + std::string(kSeparadorVersaoSchema) + VersaoSchemaParaTexto(Versao) + ".xsd"
                  : Nome + ".xsd";
  for (const std::string& n : FListaDeSchemas) {
    if (IgualSemCaixa(n, candidato)) {
      resultado = n;
      achada = Versao;
      break;
    }
  }
  // With no exact file, takes the highest "_v" version not above Versao. Files whose version does
  // not parse count as 0 and are skipped.
  if (resultado.empty() && Versao > 0) {
    const std::string prefixo = MaiusculasASCII(Nome + std::string(kSeparadorVersaoSchema));
    for (const std::string& n : FListaDeSchemas) {
      if (!ComecaCom(MaiusculasASCII(n), prefixo)) continue;
      const double v = TextoParaVersaoSchema(VersaoDoNomeSchema(n));
      if (v > 0 && v > achada && v <= Versao) {
        achada = v;
        resultado = n;
      }
    }
  }
  // An exact match keeps the version asked for, a fallback gives the lower version, and no file
  // gives 0.
  Versao = achada;
  if (!resultado.empty()) {
    std::string p = pasta;
    if (!p.empty() && p.back() != '/') p += '/';
    resultado = p + resultado;
  }
  return resultado;
}

// ---- What the foundation reads --------------------------------------------------------------

TDateTime TVIZuDFe::AgoraNaUF() const { return DataHoraNaUF(*this, Agora()); }

// The time-zone setting that AgoraNaUF applies to the clock.
const TTimeZoneConf& TVIZuDFe::TimeZoneConf() const { return Configuracoes().WebServices().TimeZoneConf; }

std::string TVIZuDFe::UF() const { return Configuracoes().WebServices().UF(); }

}  // namespace vizu
