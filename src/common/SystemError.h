/*
 * Turns system error numbers into Portuguese sentences for the operator. SystemErrorText maps
 * errno values, and AddressErrorText maps getaddrinfo's separate set of codes, handing over to
 * SystemErrorText when the lookup failed for a system reason. Both are inline functions without
 * state of their own, but the second may read the global errno, so it has to be called before
 * other calls can change it.
 */
#pragma once

#include <QString>
#include <cerrno>
#include <cstring>
#include <netdb.h>

// The system's reason for an errno value, in Portuguese whatever language the system speaks
// (strerror follows LC_MESSAGES): the values a printer, a port or a file can give have words
// of their own; any other keeps the system's text.
inline QString SystemErrorText(int error)
{
    switch (error) {
    case EPERM:
        return QStringLiteral("Operação não permitida");
    case ENOENT:
        return QStringLiteral("Arquivo ou diretório inexistente");
    case EINTR:
        return QStringLiteral("Chamada de sistema interrompida");
    case EIO:
        return QStringLiteral("Erro de entrada/saída");
    case ENXIO:
        return QStringLiteral("Dispositivo ou endereço inexistente");
    case EBADF:
        return QStringLiteral("Descritor de arquivo inválido");
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so it lands here too; a case of its own
    // would be a duplicate label and would not compile.
    case EAGAIN:
        return QStringLiteral("Recurso temporariamente indisponível");
    case ENOMEM:
        return QStringLiteral("Memória insuficiente");
    case EACCES:
        return QStringLiteral("Permissão negada");
    case EBUSY:
        return QStringLiteral("Dispositivo ou recurso ocupado");
    case EEXIST:
        return QStringLiteral("Arquivo já existe");
    case ENODEV:
        return QStringLiteral("Dispositivo inexistente");
    case ENOTDIR:
        return QStringLiteral("Não é um diretório");
    case EISDIR:
        return QStringLiteral("É um diretório");
    case EINVAL:
        return QStringLiteral("Argumento inválido");
    // The process's own limit and the whole system's limit on open files share one text.
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Arquivos abertos demais");
    // Terminal calls such as tcgetattr give this when the descriptor is some other kind of file,
    // hence the mention of a serial line.
    case ENOTTY:
        return QStringLiteral("Não é um terminal nem uma linha serial");
    case ETXTBSY:
        return QStringLiteral("Arquivo em uso");
    case EFBIG:
        return QStringLiteral("Arquivo grande demais");
    case ENOSPC:
        return QStringLiteral("Não há espaço disponível no dispositivo");
    case EROFS:
        return QStringLiteral("Sistema de arquivos somente para leitura");
    // A write gives EPIPE only where SIGPIPE is ignored, blocked or handled; by default the signal
    // ends the process first.
    case EPIPE:
        return QStringLiteral("Conexão interrompida (pipe quebrado)");
    case ENAMETOOLONG:
        return QStringLiteral("Nome de arquivo longo demais");
    case ELOOP:
        return QStringLiteral("Links simbólicos demais");
    case EDQUOT:
        return QStringLiteral("Cota de disco excedida");
    case ESTALE:
        return QStringLiteral("Arquivo de rede obsoleto");
    case ENETDOWN:
        return QStringLiteral("A rede está fora do ar");
    case ENETUNREACH:
        return QStringLiteral("A rede está inacessível");
    case ECONNABORTED:
        return QStringLiteral("Conexão abortada");
    case ECONNRESET:
        return QStringLiteral("Conexão reiniciada pela outra ponta");
    case ENOTCONN:
        return QStringLiteral("Não conectado");
    case ETIMEDOUT:
        return QStringLiteral("Tempo de conexão esgotado");
    case ECONNREFUSED:
        return QStringLiteral("Conexão recusada");
    case EHOSTDOWN:
        return QStringLiteral("O computador está fora do ar");
    case EHOSTUNREACH:
        return QStringLiteral("Sem rota para o computador");
    case EADDRNOTAVAIL:
        return QStringLiteral("Endereço não disponível");
    default:
        // strerror may reuse its buffer on the next call; fromLocal8Bit copies the text into the
        // QString and decodes it from the locale's encoding.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The reason getaddrinfo gives, in Portuguese as SystemErrorText; EAI_SYSTEM gives errno's.
inline QString AddressErrorText(int lookup)
{
    switch (lookup) {
    case EAI_NONAME:
        return QStringLiteral("Nome ou serviço desconhecido");
    case EAI_AGAIN:
        return QStringLiteral("Falha temporária na resolução do nome");
    case EAI_FAIL:
        return QStringLiteral("Falha permanente na resolução do nome");
    case EAI_MEMORY:
        return QStringLiteral("Memória insuficiente");
    case EAI_SYSTEM:
        // getaddrinfo leaves the real reason in errno, so the caller must come here straight after
        // the failed lookup: a call in between, even a close, may overwrite it.
        return SystemErrorText(errno);
    default:
        // The EAI codes are numbered apart from errno, so they need gai_strerror; strerror would
        // give an unrelated text.
        return QString::fromLocal8Bit(gai_strerror(lookup));
    }
}
