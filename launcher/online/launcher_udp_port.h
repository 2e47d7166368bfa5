/* UDP port probes for online play, and the port of a "host:port" endpoint text. A probe binds
 * an IPv4 UDP socket to the wildcard address and closes it at once; nothing is sent, and the
 * answer holds only for that moment. */
#ifndef GBAVANTRO_LAUNCHER_UDP_PORT_H
#define GBAVANTRO_LAUNCHER_UDP_PORT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LAUNCHER_NETPLAY_DEFAULT_PORT 7777

int launcher_udp_port_available(int port);
/* First bindable port from preferred (7777 when out of range) over tries ports (32 when 0 or
 * less), never past 65535; -1 when none binds. */
int launcher_udp_find_free_port(int preferred, int tries);
/* "0.0.0.0:<port>" for the first bindable port of 7778-7809: 0, or -1 (no port, a null buffer,
 * a capacity under 16, or a text that did not fit). */
int launcher_udp_prepare_guest_bind(char* buffer, size_t capacity);
int launcher_endpoint_port(const char* text);
/* Replaces the port; 0 on success, -1 (text unchanged for bad arguments). */
int launcher_endpoint_set_port(char* text, size_t capacity, int port);

#ifdef __cplusplus
}
#endif

#endif
