// The engineering host port's "obex" commands: "start usb|irda|bt" creates the three servers
// on that transport with flash roots (what the Java OBEX service does at its start) and starts
// the transport; "state" lists the servers, clients and transports.
#pragma once

void obex_commands_register();
