.interface public abstract k/Iface
.super java/lang/Object
.field public static final SHARED I = 5
.method public abstract run()V
.end method
.method public abstract size()I
.end method
.method public abstract name()Ljava/lang/String;
.end method
