// Signs and validates the same N 20-item notes with the security facade and
// with xmlsec1 / xmllint (each tool called once for all files), and prints
// the time per note and the ratios. The key and the compiled schema are
// loaded once by every side.
//
//   benchmark_assinatura [N=500] [schemas folder] [rounds=3]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/base/VIZuRecursos.h"
#include "foundation/base/VIZuInicializacao.h"
#include "foundation/xml/fscSignature.h"
#include "webservices/security/VIZuDFeSSL.h"
#include "webservices/security/VIZuDFeXsLibXml2.h"

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

// The key goes into the Id attribute as "NFe" plus this value and into the signature template's
// reference, so both must be built from the same constant or the reference will not resolve.
constexpr const char* kChave = "35240111222333000181550010000000011000000010";

std::string Item(int n) {
  std::string s = std::to_string(n);
  return "<det nItem=\"" + s + "\"><prod><cProd>" + s + "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE " + s +
         " - AÇÃO É ÚTIL</xProd><NCM>84713012</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
         "<vUnCom>10.0000000000</vUnCom><vProd>10.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib>"
         "<qTrib>1.0000</qTrib><vUnTrib>10.0000000000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00>"
         "<orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS><vICMS>1.80</vICMS>"
         "</ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISAliq>"
         "</PIS><COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>0.76</vCOFINS>"
         "</COFINSAliq></COFINS></imposto></det>";
}

// Builds the same unsigned note on every call, with the 20 items placed between dest and total.
std::string Nota() {
  std::string dets;
  // The totals in the text below assume exactly 20 items, so changing this count needs matching
  // changes to ICMSTot and pag.
  for (int i = 1; i <= 20; ++i) dets += Item(i);
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + kChave +
         "\"><ide><cUF>35</cUF><cNF>00000001</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie>"
         "<nNF>1</nNF><dhEmi>2024-01-15T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308"
         "</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>0"
         "</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>VIZu 1.0</verProc></ide><emit><CNPJ>"
         "11222333000181</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA TESTE</xLgr><nro>100</nro>"
         "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP>"
         "</enderEmit><IE>111111111111</IE><CRT>3</CRT></emit><dest><CNPJ>11444777000161</CNPJ><xNome>"
         "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderDest><xLgr>AV CLIENTE</xLgr>"
         "<nro>200</nro><xBairro>BAIRRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>"
         "01002000</CEP></enderDest><indIEDest>9</indIEDest></dest>" +
         dets +
         "<total><ICMSTot><vBC>200.00</vBC><vICMS>36.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
         "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>200.00</vProd>"
         "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00"
         "</vIPIDevol><vPIS>3.40</vPIS><vCOFINS>15.20</vCOFINS><vOutro>0.00</vOutro><vNF>200.00</vNF></ICMSTot>"
         "</total><transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>200.00</vPag></detPag>"
         "</pag><infAdic><infCpl>Documento de teste</infCpl></infAdic></infNFe></NFe>";
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string and no
// error.
std::string Ler(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Truncates any earlier content. Write errors are not reported.
void Gravar(const std::string& caminho, const std::string& dados) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << dados;
}

// Runs the command through the shell and returns its wall-clock seconds, which include the shell
// and tool start-up. A non-zero status ends the whole program with exit code 1. Only the first 200
// characters of the command are printed, since the command may hold hundreds of file names.
double Executar(const std::string& comando) {
  auto inicio = Relogio::now();
  int rc = std::system(comando.c_str());
  double s = std::chrono::duration<double>(Relogio::now() - inicio).count();
  if (rc != 0) {
    std::cerr << "falhou (" << rc << "): " << comando.substr(0, 200) << "\n";
    std::exit(1);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments are positional: N, then the schemas folder, then rounds. atoi turns text that is
  // not a number into 0, and rounds is raised to at least 1.
  const int n = argc > 1 ? std::atoi(argv[1]) : 500;
  const int rodadas = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const std::string schemas = argc > 2 ? argv[2] : vizu::PastaSchemasNFePadrao();
  const std::string schema = schemas + "/nfe_v4.00.xsd";
  vizu::InicializarFundacao();

  // mkdtemp overwrites the XXXXXX in this buffer, so afterwards modelo holds the name of the
  // folder it created.
  std::string modelo = (fs::temp_directory_path() / "vizu-bench-XXXXXX").string();
  if (::mkdtemp(modelo.data()) == nullptr) return 1;
  const std::string pasta = modelo;
  // Creates a self-signed RSA key and certificate, then packs them into cert.pfx with the password
  // "bench" that SetSenha uses below. The PEM files are what xmlsec1 reads.
  Executar("cd " + pasta +
           " && openssl req -x509 -newkey rsa:2048 -nodes -keyout chave.pem -out cert.pem -days 30 -sha256 "
           "-subj '/C=BR/CN=EMPRESA TESTE LTDA:11222333000181' 2>/dev/null && openssl pkcs12 -export -inkey "
           "chave.pem -in cert.pem -out cert.pfx -passout pass:bench");

  const std::string nota = Nota();
  std::string listaModelos, listaAssinados;
  {
    // xmlsec1 fills a template already in the document.
    std::string comModelo = nota;
    // The template goes just before the last "</NFe>", whose length is 6, and it references the
    // same "NFe" + kChave Id as the note.
    comModelo.replace(comModelo.rfind("</NFe>"), 6,
                      vizu::ModeloElementoAssinatura(std::string("NFe") + kChave, true, "", vizu::dgstSHA1) + "</NFe>");
    // Writes n identical files so that xmlsec1 signs them all in one call. Each name is prefixed
    // by a space so it can be appended to the command line.
    for (int i = 0; i < n; ++i) {
      const std::string arquivo = pasta + "/modelo" + std::to_string(i) + ".xml";
      Gravar(arquivo, comModelo);
      listaModelos += " " + arquivo;
    }
  }

  vizu::TDFeSSL ssl;
  ssl.SetSSLCryptLib(vizu::cryOpenSSL);
  ssl.SetSSLXmlSignLib(vizu::xsLibXml2);
  ssl.SetDadosPFX(Ler(pasta + "/cert.pfx"));
  ssl.SetSenha("bench");
  std::vector<std::string> assinados(static_cast<std::size_t>(n));

  // The machine may be shared: every side runs `rodadas` times, in turns,
  // and its best round counts.
  double nossoAssinar = 1e9, xmlsecAssinar = 1e9, nossoValidar = 1e9, xmllintValidar = 1e9;
  for (int rodada = 0; rodada < rodadas; ++rodada) {
    // ---- Signing (the key is loaded by the first signature, inside the timing) ----
    ssl.DescarregarCertificado();
    auto inicio = Relogio::now();
    // Each call signs the unsigned note afresh, and the result is kept for the validation step.
    for (int i = 0; i < n; ++i) assinados[static_cast<std::size_t>(i)] = ssl.Assinar(nota, "NFe", "infNFe");
    nossoAssinar = std::min(nossoAssinar, std::chrono::duration<double>(Relogio::now() - inicio).count());
    // xmlsec1's signed output is discarded. Only its time and exit status matter.
    xmlsecAssinar = std::min(
        xmlsecAssinar, Executar("xmlsec1 sign --privkey-pem " + pasta + "/chave.pem," + pasta +
                                "/cert.pem --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe" + listaModelos +
                                " > /dev/null"));

    // Only the first round's signatures are written out, so xmllint checks those files in every
    // round.
    if (rodada == 0) {
      for (int i = 0; i < n; ++i) {
        const std::string arquivo = pasta + "/assinado" + std::to_string(i) + ".xml";
        Gravar(arquivo, assinados[static_cast<std::size_t>(i)]);
        listaAssinados += " " + arquivo;
      }
    }

    // ---- Validation (the schema is compiled once, inside the timing) ----
    vizu::TDFeSSLXmlSignLibXml2::LimparCacheSchemas();
    // Each Validar call may overwrite msg, so the message printed is the one left by the last
    // call.
    std::string msg;
    int invalidos = 0;
    inicio = Relogio::now();
    for (int i = 0; i < n; ++i) {
      if (!ssl.Validar(assinados[static_cast<std::size_t>(i)], schema, msg)) ++invalidos;
    }
    nossoValidar = std::min(nossoValidar, std::chrono::duration<double>(Relogio::now() - inicio).count());
    if (invalidos > 0) {
      std::cerr << invalidos << " notas inválidas: " << msg << "\n";
      return 1;
    }
    // xmllint's messages are discarded. A file that fails the schema makes it exit non-zero, which
    // Executar turns into exit code 1.
    xmllintValidar =
        std::min(xmllintValidar, Executar("xmllint --noout --schema " + schema + listaAssinados + " 2>/dev/null"));
  }

  fs::remove_all(pasta);
  vizu::FinalizarFundacao();

  // Converts a round's total seconds into milliseconds per note: for example, 1.5 s for 500 notes
  // gives 3.000 ms.
  auto ms = [n](double s) { return 1000.0 * s / n; };
  std::printf("N = %d notas de 20 itens (%zu bytes assinadas), melhor de %d rodadas\n", n, assinados[0].size(),
              rodadas);
  // A ratio below 1 means this side was faster than xmlsec1. For example, 0.9 s against 1.5 s
  // prints 0.60x, within the stated 0.70x target.
  std::printf("assinatura: nossa %.3f ms/nota, xmlsec1 %.3f ms/nota, razão %.2fx (meta <= 0.70x)\n",
              ms(nossoAssinar), ms(xmlsecAssinar), nossoAssinar / xmlsecAssinar);
  std::printf("validação:  nossa %.3f ms/nota, xmllint %.3f ms/nota, razão %.2fx (meta <= 1.00x)\n",
              ms(nossoValidar), ms(xmllintValidar), nossoValidar / xmllintValidar);
  return 0;
}
