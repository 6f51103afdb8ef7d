.interface public abstract k/SubIface
.super java/lang/Object
.implements k/Other
.implements k/Iface
