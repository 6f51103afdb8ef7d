.class public k/ExtendsIface
.super k/Iface
