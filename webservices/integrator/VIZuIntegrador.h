// Client of the fiscal integrator, a local program that relays requests to
// the tax authority by files: the client writes a command file into the
// input folder and waits for the reply file of its session in the output
// folder. Also the four VFP-e payment calls made through it.
//
// Clock (vizu::Now) and sleep (TComandoIntegrador::Dormir) are injectable,
// so the time-outs are tested without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/base/VIZuBase.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/xml/fscGerador.h"
#include "foundation/xml/fscLeitor.h"
#include "webservices/integrator/VIZuIntegradorResposta.h"
#include "webservices/integrator/fscVFPe.h"

namespace vizu {

// A failure of the file exchange.
class EComandoIntegradorException : public EVIZuException {
 public:
  using EVIZuException::EVIZuException;
};

// A failure of the component (no method, an error reply).
class EIntegradorException : public EVIZuException {
 public:
  using EVIZuException::EVIZuException;
};

class TVIZuIntegrador;

class TComandoIntegrador {
 public:
  explicit TComandoIntegrador(TVIZuIntegrador* AOwner);

  // Folders of command and reply files, kept with a trailing "/". Defaults:
  // Integrador/Input/ and Integrador/Output/ below the program's root folder.
  const std::string& PastaInput() const { return FPastaInput; }
  const std::string& PastaOutput() const { return FPastaOutput; }
  void SetPastaInput(std::string_view valor);
  void SetPastaOutput(std::string_view valor);
  // Folder of dated copies of commands and replies; empty: none.
  std::string PastaBackup;
  // Seconds; the wait is never shorter than 25 s.
  std::int32_t Timeout = 30;
  std::string Erro;
  bool ErroTimeout = false;
  std::string Resposta;
  TIntegradorResposta IntegradorResposta;
  // Sleeps the given milliseconds (replaced in tests).
  std::function<void(int ms)> Dormir;

  // Writes the command, waits for the reply of the session and returns its
  // useful text. Throws EComandoIntegradorException.
  std::string EnviaComando(std::int32_t numeroSessao, std::string_view Nome, std::string_view Comando,
                           std::int32_t TimeOutComando);
  void Clear();

 private:
  std::string GravarComando(const std::string& arquivoTmp, std::string_view Comando);
  std::string AguardaArqResposta(std::int32_t numeroSessao);
  void CopiaDeSeguranca(std::string_view nome, std::string_view texto);
  [[noreturn]] void Falhar(const std::string& msg, bool timeout = false);

  TVIZuIntegrador* FOwner;
  TLeitor FLeitor;
  std::string FPastaInput;
  std::string FPastaOutput;
};

class TVIZuIntegrador : public TVIZuComponent {
 public:
  using TGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
  using TGetNumeroSessao = std::function<void(std::int32_t& NumeroSessao)>;

  explicit TVIZuIntegrador(TVIZuComponent* AOwner = nullptr);
  ~TVIZuIntegrador() override;

  // Log file; empty: no file log.
  std::string ArqLOG;
  TGravarLog OnGravarLog;
  TGetNumeroSessao OnGetNumeroSessao;

  const std::string& PastaInput() const { return FComando->PastaInput(); }
  const std::string& PastaOutput() const { return FComando->PastaOutput(); }
  void SetPastaInput(std::string_view v) { FComando->SetPastaInput(v); }
  void SetPastaOutput(std::string_view v) { FComando->SetPastaOutput(v); }
  const std::string& PastaBackup() const { return FComando->PastaBackup; }
  void SetPastaBackup(std::string_view v) { FComando->PastaBackup = std::string(v); }
  std::int32_t Timeout() const { return FComando->Timeout; }
  void SetTimeout(std::int32_t v) { FComando->Timeout = v; }
  bool ErroTimeout() const { return FComando->ErroTimeout; }
  TComandoIntegrador& ComandoIntegrador() { return *FComando; }

  std::string NomeComponente;
  std::string NomeMetodo;
  // "name=value" lines.
  ListaDeTextos Parametros;
  std::int32_t NumeroSessao() const { return FNumeroSessao; }
  const ListaDeTextos& Respostas() const { return FRespostas; }
  const std::string& ErroResposta() const { return FComando->Erro; }
  const std::string& UltimaResposta() const { return FComando->Resposta; }

  void Clear();
  // "H" + the name in homologation.
  void SetNomeMetodo(std::string_view ANomeMetodo, bool Homologacao);
  std::int32_t GerarNumeroSessao();
  // Sends NomeComponente.NomeMetodo(Parametros) and returns the reply;
  // its "|" fields go to Respostas. Throws EIntegradorException or
  // EComandoIntegradorException.
  std::string Enviar(bool AdicionarNumeroSessao);
  std::string ConsultarNumeroSessaoIntegrador(std::int32_t ANumeroSessao);
  void DoLog(std::string_view AString);

  // VFP-e calls; the caller owns the reply. A request the writer flags as
  // invalid is refused (EIntegradorException) and not sent.
  std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
  std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
  std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(
      TVerificarStatusValidador& AVerificarStatusValidador);
  std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);

 private:
  template <typename TResposta, typename TEscritor, typename TRequisicao>
  std::unique_ptr<TResposta> ChamarVFPe(TRequisicao& req, const char* metodo);

  std::unique_ptr<TComandoIntegrador> FComando;
  TGerador FGerador;
  std::int32_t FNumeroSessao = 0;
  ListaDeTextos FRespostas;
};

}  // namespace vizu
