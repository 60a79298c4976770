// Fiscal integrator client: command files written whole (".tmp" renamed to
// ".xml"), replies picked from the output folder by session number,
// time-outs on an injectable clock and sleep, optional dated backups.
#include "webservices/integrator/VIZuIntegrador.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "webservices/integrator/fscVFPeW.h"

namespace vizu {

namespace fs = std::filesystem;

namespace {

std::string NomeSemPasta(std::string_view arquivo) {
  // Both separators are searched, so "a/b\\c.tmp" gives "c.tmp" whichever style the path uses.
  auto p = arquivo.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? arquivo : arquivo.substr(p + 1));
}

std::string ComExtensao(std::string_view arquivo, std::string_view extensao) {
  std::string pasta, nome;
  // The path is rebuilt from its folder and name parts, so the given extension replaces the old
  // one. GravarComando relies on this to turn ".tmp" into ".xml".
  DividirNomeArquivo(arquivo, &pasta, &nome, nullptr);
  return pasta + nome + std::string(extensao);
}

bool Existe(const std::string& arquivo) {
  std::error_code ec;
  // The error_code overload makes a path that cannot be checked count as absent instead of
  // throwing.
  return fs::exists(arquivo, ec);
}

// The file's bytes as text; false when it cannot be read.
bool LerTexto(const std::string& arquivo, std::string& texto) {
  std::error_code ec;
  // Missing paths and non-files fail before opening. bad() after the read catches an I/O error in
  // the middle of the file.
  if (!fs::is_regular_file(arquivo, ec)) return false;
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) return false;
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return false;
  texto = BytesParaTexto(bytes);
  return true;
}

}  // namespace

// ---- File exchange ---------------------------------------------------------------------

TComandoIntegrador::TComandoIntegrador(TVIZuIntegrador* AOwner)
    : Dormir([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      FOwner(AOwner),
      FPastaInput(PastaRaiz() + "Integrador/Input/"),
      FPastaOutput(PastaRaiz() + "Integrador/Output/") {}

void TComandoIntegrador::SetPastaInput(std::string_view valor) {
  // The comparison is done before normalizing, so the same folder given without its trailing slash
  // still passes through CaminhoComBarra.
  if (valor != FPastaInput) FPastaInput = CaminhoComBarra(valor);
}

void TComandoIntegrador::SetPastaOutput(std::string_view valor) {
  if (valor != FPastaOutput) FPastaOutput = CaminhoComBarra(valor);
}

void TComandoIntegrador::Clear() {
  Erro.clear();
  Resposta.clear();
  ErroTimeout = false;
  IntegradorResposta.Clear();
}

void TComandoIntegrador::Falhar(const std::string& msg, bool timeout) {
  // ErroTimeout is set only for the no-reply case. The message is logged through the owner when
  // there is one, then thrown, so code after a Falhar call does not run on that path.
  if (timeout) ErroTimeout = true;
  if (FOwner != nullptr) FOwner->DoLog("EComandoIntegradorException: " + msg);
  throw EComandoIntegradorException(msg);
}

void TComandoIntegrador::CopiaDeSeguranca(std::string_view nome, std::string_view texto) {
  // Backups are off while PastaBackup is empty. Otherwise each file goes into a folder named by
  // the current date as yyyymmdd, with its extension set to ".xml".
  if (PastaBackup.empty()) return;
  const std::string arquivo = CaminhoComBarra(PastaBackup) + DataFormatada(Now(), "yyyymmdd") + "/" +
                              ComExtensao(NomeSemPasta(nome), ".xml");
  GravarTextoNoArquivo(arquivo, TextoParaAnsi(texto), TModoGravacao::Substituir, TQuebraDeLinha::Sem,
                       TCriarPasta::Sim);
}

// Writes the command as ".tmp" and renames it to ".xml", so the integrator
// never sees a half-written command. Returns the ".xml" name.
std::string TComandoIntegrador::GravarComando(const std::string& arquivoTmp, std::string_view Comando) {
  if (FOwner != nullptr) FOwner->DoLog("Criando arquivo: " + arquivoTmp);
  try {
    // A write error is swallowed here and reported by the existence check below, so both causes
    // give the same message.
    GravarArquivoTexto(arquivoTmp, TextoParaAnsi(Comando));
  } catch (const EErroDeArquivo&) {
    // Reported below by the file's absence.
  }
  if (!Existe(arquivoTmp)) Falhar("Erro ao criar o arquivo: " + arquivoTmp);
  // The backup is taken from the command text itself, before the rename.
  CopiaDeSeguranca(arquivoTmp, Comando);
  const std::string arquivoXml = ComExtensao(arquivoTmp, ".xml");
  if (FOwner != nullptr) FOwner->DoLog("Renomeando arquivo: " + arquivoTmp + " para: " + arquivoXml);
  std::error_code ec;
  fs::rename(arquivoTmp, arquivoXml, ec);
  if (ec) Falhar("Erro ao renomear o arquivo: " + arquivoTmp + " para: " + arquivoXml);
  return arquivoXml;
}

std::string TComandoIntegrador::AguardaArqResposta(std::int32_t numeroSessao) {
  if (FOwner != nullptr)
    FOwner->DoLog(DataHoraFormatada(Now()) + " - AguardaArqResposta, sessao: " + std::to_string(numeroSessao));
  ListaDeTextos arquivos;
  // All ".xml" files of the output folder are listed once per call. A 50 ms pause follows before
  // any of them is read.
  ListarArquivos(FPastaOutput + "*.xml", arquivos, true);
  Dormir(50);
  for (const auto& arquivo : arquivos) {
    std::string texto;
    bool lido = LerTexto(arquivo, texto);
    // A file still being written by the integrator: a few more tries.
    for (int tentativa = 0; !lido && tentativa < 5; ++tentativa) {
      Dormir(500);
      lido = LerTexto(arquivo, texto);
    }
    // A file still unreadable after five retries of 500 ms (about 2.5 s) is skipped but not
    // removed, so a later scan can try it again.
    if (!lido) continue;
    FLeitor.Arquivo = texto;
    // Only a reply with an Identificador whose Valor equals this session is taken. Other replies
    // are left in place. The matching file is removed, so it is picked up only once.
    if (FLeitor.rExtrai(1, "Identificador").empty()) continue;
    if (FLeitor.rCampo(tcInt, "Valor").Inteiro() != numeroSessao) continue;
    std::error_code ec;
    fs::remove(arquivo, ec);
    return Aparar(texto);
  }
  return {};
}

std::string TComandoIntegrador::EnviaComando(std::int32_t numeroSessao, std::string_view Nome,
                                             std::string_view Comando, std::int32_t TimeOutComando) {
  Clear();
  // The command name is the lower-cased Nome plus the session. For example, "EnviarPagamento" with
  // session 42 gives "enviarpagamento-42.tmp".
  const std::string raiz = FPastaInput + MinusculasASCII(Nome) + "-" + std::to_string(numeroSessao);
  std::string arquivo = GravarComando(raiz + ".tmp", Comando);

  // A TimeOutComando of 1 or more wins, otherwise the Timeout field is used. Anything at or below
  // 25 becomes 25 s. For example, 10 gives 25 and 60 stays 60.
  std::int32_t segundos = TimeOutComando >= 1 ? TimeOutComando : Timeout;
  if (segundos <= 25) segundos = 25;
  const TDateTime limite = IncSecond(Now(), segundos);
  TDateTime proximaVerificacao = IncSecond(Now(), 5);

  std::string resposta = AguardaArqResposta(numeroSessao);
  // Each loop turn sleeps 100 ms and scans again. About every 5 s, a command file still in the
  // input folder is deleted and written again under a name with the time (hhnnss) appended.
  while (resposta.empty() && Now() < limite) {
    Dormir(100);
    resposta = AguardaArqResposta(numeroSessao);
    if (Now() >= proximaVerificacao) {
      proximaVerificacao = IncSecond(Now(), 5);
      if (Existe(arquivo)) {
        // Not taken by the integrator: written again under a new name.
        if (FOwner != nullptr) FOwner->DoLog("Apagando arquivo não processado: " + arquivo);
        std::error_code ec;
        fs::remove(arquivo, ec);
        // arquivo now names the rewritten file, so the next check and the final cleanup look at
        // it.
        arquivo = GravarComando(raiz + "-" + DataHoraFormatada(Now(), "hhnnss") + ".tmp", Comando);
      }
    }
  }
  // A command still in the input folder when the wait ends is deleted, whether a reply came or
  // not.
  if (Existe(arquivo)) {
    if (FOwner != nullptr) FOwner->DoLog("Apagando arquivo: " + arquivo);
    std::error_code ec;
    fs::remove(arquivo, ec);
  }
  if (resposta.empty()) Falhar("Sem Resposta do Integrador", true);

  CopiaDeSeguranca(std::string(Nome) + "-resposta-" + std::to_string(numeroSessao) + ".xml", resposta);
  if (FOwner != nullptr) FOwner->DoLog("RespostaIntegrador: " + resposta);
  Resposta = resposta;
  IntegradorResposta.LerResposta(resposta);
  // An "EE" code returns the raw reply at once, without extracting retorno, Resposta or Erro.
  if (IntegradorResposta.Codigo == "EE") return resposta;

  FLeitor.Arquivo = resposta;
  FLeitor.Grupo = resposta;
  std::string util;
  // The useful text is retorno if present, otherwise Resposta. A non-empty Erro element is kept in
  // Erro. With neither useful text nor an error, the whole reply is returned.
  if (!FLeitor.rExtrai(1, "retorno").empty()) {
    util = FLeitor.rCampo(tcStr, "retorno").Texto();
  } else if (!FLeitor.rExtrai(1, "Resposta").empty()) {
    util = FLeitor.rCampo(tcStr, "Resposta").Texto();
  }
  std::string erro = FLeitor.rExtrai(1, "Erro");
  if (!erro.empty()) Erro = erro;
  if (util.empty() && erro.empty()) return resposta;
  return util;
}

// ---- Component -------------------------------------------------------------------------

TVIZuIntegrador::TVIZuIntegrador(TVIZuComponent* AOwner)
    : TVIZuComponent(AOwner), FComando(std::make_unique<TComandoIntegrador>(this)) {
  FGerador.Opcoes.IdentarXML = false;
  Clear();
}

TVIZuIntegrador::~TVIZuIntegrador() = default;

void TVIZuIntegrador::Clear() {
  FNumeroSessao = 0;
  NomeMetodo.clear();
  NomeComponente.clear();
  Parametros.clear();
}

void TVIZuIntegrador::SetNomeMetodo(std::string_view ANomeMetodo, bool Homologacao) {
  // A homologation call prefixes "H" to the method name, so "Teste" becomes "HTeste".
  NomeMetodo = (Homologacao ? "H" : "") + std::string(ANomeMetodo);
}

std::int32_t TVIZuIntegrador::GerarNumeroSessao() {
  thread_local std::mt19937 gerador{std::random_device{}()};
  // A random value from 0 to 999998 is offered to OnGetNumeroSessao. A handler result of zero or
  // less is replaced by that random value.
  const std::int32_t aleatorio = std::uniform_int_distribution<std::int32_t>(0, 999998)(gerador);
  std::int32_t numero = aleatorio;
  if (OnGetNumeroSessao) OnGetNumeroSessao(numero);
  if (numero <= 0) numero = aleatorio;
  FNumeroSessao = numero;
  return numero;
}

void TVIZuIntegrador::DoLog(std::string_view AString) {
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(std::string(AString), tratado);
  // A handler that sets tratado suppresses the file log. Otherwise a timestamped line is appended
  // to ArqLOG, if one is set.
  if (tratado || ArqLOG.empty()) return;
  AnexarAoLog(ArqLOG, TextoParaAnsi(DataHoraFormatada(Now(), "dd/mm/yy hh:nn:ss:zzz") + " - " + std::string(AString)));
}

namespace {

[[noreturn]] void FalharIntegrador(TVIZuIntegrador& i, const std::string& msg) {
  i.DoLog("EIntegradorException: " + msg);
  throw EIntegradorException(msg);
}

}  // namespace

std::string TVIZuIntegrador::Enviar(bool AdicionarNumeroSessao) {
  FRespostas.clear();
  FComando->Clear();
  const std::int32_t sessao = GerarNumeroSessao();
  // The session line goes only into this command: Parametros stay as the
  // caller set them.
  ListaDeTextos linhas = Parametros;
  if (AdicionarNumeroSessao) linhas.insert(linhas.begin(), "numeroSessao=" + std::to_string(sessao));

  FGerador.ArquivoFormatoXML.clear();
  FGerador.ListaDeAlertas.clear();
  TMetodo metodo(FGerador);
  metodo.GerarMetodo(sessao, NomeComponente, NomeMetodo);
  TParametro parametro(FGerador);
  for (const auto& linha : linhas) {
    auto igual = linha.find('=');
    std::string nome = linha.substr(0, igual);
    std::string valor = igual == std::string::npos ? "" : linha.substr(igual + 1);
    // Each "name=value" line becomes a string parameter. A line without '=' becomes the name with
    // an empty value. The last argument is false when the value contains a CDATA opening.
    parametro.GerarParametro(nome, valor, tcStr, valor.find("<![CDATA[") == std::string::npos);
  }
  metodo.FinalizarMetodo();
  const std::string comando = FGerador.ArquivoFormatoXML;

  // The name is checked after the XML is built but before EnviaComando, so an empty NomeMetodo
  // fails without any file being written.
  if (NomeMetodo.empty()) FalharIntegrador(*this, "NomeMetodo não definido");
  DoLog("Sessão: " + std::to_string(sessao) + ", Dados: " + comando);
  std::string resposta =
      FComando->EnviaComando(sessao, NomeMetodo + "-" + DataHoraParaTextoCompacto(Now()), comando, 0);
  DoLog("Sessão: " + std::to_string(sessao) + ", Resposta: " + resposta);
  if (resposta.empty())
    FalharIntegrador(*this, FComando->Erro.empty() ? "Sem resposta do Integrador" : FComando->Erro);
  // A leading backslash-quote pair is stripped, then the reply is split on '|' into FRespostas.
  if (ComecaCom(resposta, "\\\"")) resposta.erase(0, 2);
  AdicionarTextoDelimitado(resposta, U'|', FRespostas, U'\0');
  return resposta;
}

std::string TVIZuIntegrador::ConsultarNumeroSessaoIntegrador(std::int32_t ANumeroSessao) {
  DoLog("ConsultarNumeroSessaoIntegrador( " + std::to_string(ANumeroSessao) + " )");
  Clear();
  NomeComponente = "ConsultaNumeroSessao";
  NomeMetodo = "numeroSessao";
  Parametros.push_back("numeroSessao=" + std::to_string(ANumeroSessao));
  // false is passed because the session parameter was already added above with the queried number,
  // not the newly generated one.
  return Enviar(false);
}

template <typename TResposta, typename TEscritor, typename TRequisicao>
std::unique_ptr<TResposta> TVIZuIntegrador::ChamarVFPe(TRequisicao& req, const char* metodo) {
  auto resposta = std::make_unique<TResposta>();
  const std::int32_t sessao = GerarNumeroSessao();
  // The new session number goes into the request's Identificador before the writer runs, so the
  // command and the reply file are matched on it.
  req.Identificador = sessao;
  TEscritor escritor(req);
  const bool valida = escritor.GerarXml();
  const std::string comando = escritor.Gerador.ArquivoFormatoXML;
  DoLog(std::string(metodo) + "( " + comando + " )");
  // An invalid request raises with the writer's alerts, one per line, and is never sent to the
  // integrator.
  if (!valida) {
    std::string alertas;
    for (const auto& a : escritor.Gerador.ListaDeAlertas) alertas += "\n" + a;
    FalharIntegrador(*this, std::string("Requisição ") + metodo + " inválida, não enviada:" + alertas);
  }
  FComando->EnviaComando(sessao, metodo, comando, 0);
  // The response is built from FComando->Resposta, the full reply text, not from the extracted
  // part that EnviaComando returns.
  resposta->SetXML(FComando->Resposta);
  return resposta;
}

std::unique_ptr<TRespostaPagamento> TVIZuIntegrador::EnviarPagamento(TEnviarPagamento& Pagamento) {
  return ChamarVFPe<TRespostaPagamento, TEnviarPagamentoW>(Pagamento, "EnviarPagamento");
}

std::unique_ptr<TRespostaStatusPagamento> TVIZuIntegrador::EnviarStatusPagamento(TStatusPagamento& StatusPagamento) {
  return ChamarVFPe<TRespostaStatusPagamento, TStatusPagamentoW>(StatusPagamento, "EnviarStatusPagamento");
}

std::unique_ptr<TRespostaVerificarStatusValidador> TVIZuIntegrador::VerificarStatusValidador(
    TVerificarStatusValidador& AVerificarStatusValidador) {
  return ChamarVFPe<TRespostaVerificarStatusValidador, TVerificarStatusValidadorW>(AVerificarStatusValidador,
                                                                                    "VerificarStatusValidador");
}

std::unique_ptr<TRetornoRespostaFiscal> TVIZuIntegrador::RespostaFiscal(TRespostaFiscal& ARespostaFiscal) {
  return ChamarVFPe<TRetornoRespostaFiscal, TRespostaFiscalW>(ARespostaFiscal, "RespostaFiscal");
}

}  // namespace vizu
